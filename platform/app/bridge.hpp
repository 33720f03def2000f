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
// Messages up to this size are decoded on the thread they arrive on (the main thread); a larger
// one is decoded on a task thread, so that parsing it never holds up the window.
inline constexpr std::size_t main_thread_decode_limit = 64U << 10U;
// No answer is larger than the largest message a page may send: past this the call is an error.
inline constexpr std::size_t max_bridge_answer_size = max_bridge_message_size;

// One call as the page sends it: {"cmd": "<command key>", "args": {...}}. "args" may be left out
// (an empty object); any other key is refused.
struct BridgeCall {
  std::string command;
  Json args;
};

web::Result<BridgeCall> decode_bridge_message(std::string_view message);

// The JSON text of an answer, or an error once it would grow past `limit` bytes. Invalid UTF-8 in
// a string is replaced. A binary value (Json::binary) is written as an array of its byte numbers.
web::Result<std::string> serialise_answer(const Json& value,
                                          std::size_t limit = max_bridge_answer_size);

// True when a page at `page_url` is the application's own content: the scheme, host and port of
// the front-end location.
bool is_local_page(const App& app, const web::Url& page_url);

// Decodes, checks and runs one call of the web view `webview_label`, made by its document at
// `page_url`; answers through `reply` exactly once, with the answer's JSON text serialised on the
// thread that ran the command (the main thread or a task thread).
void handle_bridge_message(const App& app, std::string_view webview_label,
                           std::string_view page_url, std::string_view message, BridgeReply reply);

}  // namespace vex::app
