// The bridge's transport inside the GTK backend: the "vexlora" script message handler (with reply)
// in a private script world of each view, the carrier script in that world that alone posts to it,
// and the page API in the main world that talks to the carrier without holding any secret (see
// gtk_bridge.cpp for how a call travels and how its sender is known).
#pragma once

#include <string>
#include <vector>

#include "platform/backend/gtk/gtk_backend.hpp"

namespace vex::app {

// The carrier script (private world) and the page API script (main world), as installed.
std::string bridge_carrier_source();
std::string bridge_page_api_source();

// Adds the carrier, the page API and then `init_scripts` (top frame, document start, in order) to
// the record's content manager, and registers the handler in the record's private world, a new one.
// An error when the engine refuses the handler (the view then has no bridge).
web::Result<void> install_bridge(GtkWindowRecord& record,
                                 const std::vector<PageScript>& init_scripts);

// Undoes install_bridge: unregisters the handler, removes the scripts, disconnects the signal.
void uninstall_bridge(GtkWindowRecord& record);

}  // namespace vex::app
