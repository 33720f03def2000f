// Navigation policy of a GTK web view: which engine events count as top-level navigations, and
// which page address the bridge trusts.
#pragma once

#include "platform/backend/gtk/gtk_backend.hpp"

namespace vex::app {

// Connects decide-policy and load-changed of the record's web view.
void connect_navigation_signals(GtkWindowRecord& record);

}  // namespace vex::app
