// Navigation policy of a GTK web view: which engine events count as top-level navigations, and
// which page address the bridge trusts.
#pragma once

#include <string_view>

#include "platform/backend/gtk/gtk_backend.hpp"

namespace vex::app {

// Connects decide-policy, load-changed, load-failed and create of the record's web view.
void connect_navigation_signals(GtkWindowRecord& record);

// Asks the host's guard about a navigation of the record's own web view to `uri`.
[[nodiscard]] bool guard_allows(GtkWindowRecord& record, std::string_view uri);

}  // namespace vex::app
