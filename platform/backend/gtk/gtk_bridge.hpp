// The bridge's transport inside the GTK backend: a per-view bootstrap script that holds a secret
// token, and the "vexlora" script message handler (with reply) that checks it.
#pragma once

#include <string>
#include <vector>

#include "platform/backend/gtk/gtk_backend.hpp"

namespace vex::app {

// A fresh random token (hex text) for one web view.
std::string make_bridge_token();

// The bootstrap script for a view whose token is `token`.
std::string bridge_bootstrap_source(const std::string& token);

// Adds the bootstrap and then `init_scripts` (top frame, document start, in order) to the record's
// content manager, and registers the "vexlora" handler with reply in the page's main world.
void install_bridge(GtkWindowRecord& record, const std::vector<PageScript>& init_scripts);

// What the handler does with one message's text: the message with "token" removed, or the
// refusal text when the token is missing or wrong (or the text is not a JSON object).
web::Result<std::string> check_bridge_message(std::string_view text, std::string_view token);

}  // namespace vex::app
