// The page-to-host command bridge: decoding a page's message, classing the call as local or remote,
// the command authority check, and routing the call to the plugin that knows the command.
#pragma once

#include <string>
#include <string_view>

#include "platform/app/backend.hpp"
#include "platform/app/json.hpp"
#include "platform/web/result.hpp"

namespace vex::app {

class App;

// Bridge messages larger than this are refused before they are parsed.
inline constexpr std::size_t max_bridge_message_size = 64U << 20U;

// One call as the page sends it: {"cmd": "<command key>", "args": {...}}. "args" may be left out
// (an empty object); any other key is refused.
struct BridgeCall {
  std::string command;
  Json args;
};

web::Result<BridgeCall> decode_bridge_message(std::string_view message);

// True when a page at `page_url` is the application's own content: the scheme, host and port of
// the front-end location.
bool is_local_page(const App& app, const web::Url& page_url);

// Decodes, checks and runs one call of the web view `webview_label`, made by its document at
// `page_url`; answers through `reply` exactly once (on the main thread or a task thread).
void handle_bridge_message(const App& app, std::string_view webview_label, std::string_view page_url,
                           std::string_view message, BridgeReply reply);

}  // namespace vex::app
