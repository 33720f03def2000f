/*
 * Turns a page's bridge message into a command call and answers it. handle_bridge_message chooses
 * by size whether to decode on the arriving thread, on a task thread, or not at all.
 * dispatch_bridge_message then decodes the message, finds the web view, splits a prefixed name
 * into plugin and command, and runs the authority check. Last, it runs the plugin's command on a
 * task thread or the main thread. Each path shown ends in one call of the reply, with an error or
 * the serialised answer. AppState::on_bridge_message forwards a backend message here with the
 * application handle.
 */
#include "platform/app/bridge.hpp"

#include <exception>
#include <memory>
#include <utility>

#include "platform/app/app.hpp"
#include "platform/app/app_state.hpp"
#include "platform/app/command_authority.hpp"
#include "platform/app/page_json.hpp"

namespace vex::app {

namespace {

// A name with this prefix is read as the plugin name, then an optional '|' and the command name.
// Dispatch splits it at the first '|'.
constexpr std::string_view plugin_prefix = "plugin:";

// An unparsable page address and a refused call get this same text, so the page sees one refusal
// for both.
web::Error not_allowed(std::string_view command) {
  return web::make_error("Command " + std::string(command) + " not allowed by ACL");
}

}  // namespace

web::Result<BridgeCall> decode_bridge_message(std::string_view message) {
  // The size first: nothing of a message too large is read.
  if (message.size() > max_bridge_message_size) {
    return web::make_error("bridge message too large: " + std::to_string(message.size()) +
                           " bytes, the limit is " + std::to_string(max_bridge_message_size));
  }
  // A parse failure becomes a bridge error that carries the parser's own description.
  auto read = parse_page_json(message);
  if (!read)
    return web::make_error("bridge message is not valid JSON: " + read.error().description);
  Json parsed = std::move(*read);
  if (!parsed.is_object()) return web::make_error("bridge message must be a JSON object");
  BridgeCall call;
  // Each member is checked in turn: "cmd" must be a string, "args" an object or null. Any other
  // key rejects the whole message.
  for (auto& [key, value] : parsed.items()) {
    if (key == "cmd") {
      if (!value.is_string()) return web::make_error("bridge message field `cmd` must be a string");
      call.command = value.get<std::string>();
    } else if (key == "args") {
      // A null "args" counts as absent and leaves call.args unset; the default below turns it into
      // an empty object.
      if (value.is_null()) continue;
      if (!value.is_object())
        return web::make_error("bridge message field `args` must be an object");
      call.args = std::move(value);
    } else {
      return web::make_error("bridge message has an unknown field `" + key + "`");
    }
  }
  // A missing "cmd" and an empty one are refused alike, e.g. {"args":{}} and {"cmd":""}.
  if (call.command.empty()) return web::make_error("bridge message has no command");
  // A default Json is null, so the handler always receives an object even when "args" was absent
  // or null.
  if (!call.args.is_object()) call.args = Json::object();
  return call;
}

// Only scheme, host and port are compared, so every path, query and fragment of the front-end
// origin counts as local. With no front-end URL set, no page is local.
bool is_local_page(const App& app, const web::Url& page_url) {
  const auto& front_end = app.state().front_end_url;
  if (!front_end) return false;
  return page_url.scheme() == front_end->scheme() && page_url.hostname() == front_end->hostname() &&
         page_url.port_number() == front_end->port_number();
}

namespace {

// Decodes, checks and runs one call, on whichever thread; a main-thread command is run on (or
// handed to) the main thread.
void dispatch_bridge_message(const App& app, std::string_view webview_label,
                             std::string_view page_url, std::string_view message,
                             BridgeReply reply) {
  auto call = decode_bridge_message(message);
  // A decode error is answered as it is, before the web view is looked up.
  if (!call) return reply(std::move(call).error());
  auto webview = app.find_webview(webview_label);
  if (!webview)
    return reply(web::make_error("unknown web view `" + std::string(webview_label) + "`"));
  const std::string& name = call->command;

  // Which plugin and command the name stands for.
  std::string plugin_name;
  // Without the prefix the whole name is the command name and plugin_name stays empty.
  std::string command_name = name;
  const bool is_plugin_command = name.starts_with(plugin_prefix);
  if (is_plugin_command) {
    std::string_view rest = std::string_view(name).substr(plugin_prefix.size());
    // Example: "plugin:window|close" gives plugin "window" and command "close". "plugin:window"
    // with no bar gives plugin "window" and an empty command name.
    auto bar = rest.find('|');
    plugin_name = std::string(rest.substr(0, bar));
    command_name =
        bar == std::string_view::npos ? std::string() : std::string(rest.substr(bar + 1));
  }

  // The authority check: every plugin command but the channel's data fetch; a name without the
  // prefix only when the application defines permissions of its own.
  const CommandAuthority& authority = app.context().command_authority;
  const bool checked =
      is_plugin_command ? name != channel_fetch_command : authority.has_app_permissions;
  if (checked) {
    // An address that does not parse is refused outright, since a remote origin needs a parsed URL
    // to match against its patterns.
    auto page = web::parse_url(page_url);
    if (!page) return reply(not_allowed(name));
    // &*page borrows the parsed URL, which lives until this function returns, so past the check.
    CallOrigin origin = is_local_page(app, *page) ? CallOrigin{CallOriginLocal{}}
                                                  : CallOrigin{CallOriginRemote{&*page}};
    // Only whether some entry admitted the call matters here; the admitting entries themselves are
    // dropped.
    if (!resolve_command_access(authority, name, webview->window_label, webview->label, origin)) {
      return reply(not_allowed(name));
    }
  }

  // Routing: the plugin named by the family, then its command.
  if (!is_plugin_command) {
    // This platform's applications define no commands of their own.
    return reply(web::make_error("Command " + name + " not found"));
  }
  // The loop does not stop at the first match, so if several plugins share a name the last one in
  // the list is used.
  std::shared_ptr<const Plugin> plugin;
  for (const auto& candidate : app.state().plugins) {
    if (candidate->name() == plugin_name) plugin = candidate;
  }
  if (!plugin) return reply(web::make_error("plugin " + plugin_name + " not found"));
  const Command* command = plugin->find_command(command_name);
  if (command == nullptr) return reply(web::make_error("Command " + command_name + " not found"));

  // The lambda owns copies of the handle, the web view and the plugin's shared pointer, so the
  // plugin stays alive while the call waits on another thread. It also takes ownership of args and
  // reply.
  auto run = [app, plugin, command, webview = *webview, command_name, args = std::move(call->args),
              reply = std::move(reply)]() mutable {
    App handle = app;
    // Starts as an error so that text always holds a value; every path below overwrites it before
    // the reply.
    web::Result<std::string> text = web::make_error("");
    try {
      auto answer = command->handler(Invoke{handle, webview, command_name, args});
      if (answer) {
        // The answer is serialised on the thread that ran the command; an oversized answer becomes
        // an error result rather than a reply of unbounded size.
        text = serialise_answer(*answer);
      } else {
        text = std::move(answer).error();
      }
    } catch (const std::exception& failure) {
      // An exception from the handler is turned into an error reply, so the page is still answered
      // exactly once.
      text = web::make_error("command " + command_name + " failed: " + failure.what());
    }
    reply(std::move(text));
  };
  // Task commands go to a task thread. Other commands run at once on the main thread, or are
  // posted there from any other thread.
  if (command->thread == CommandThread::task) {
    app.spawn_task(std::move(run));
  } else if (app.backend().is_main_thread()) {
    run();
  } else {
    app.backend().post_to_main_thread(std::move(run));
  }
}

}  // namespace

void handle_bridge_message(const App& app, std::string_view webview_label,
                           std::string_view page_url, std::string_view message, BridgeReply reply) {
  // Messages up to 65536 bytes (64 << 10) are decoded on the arriving thread; a 1 KiB message
  // stays inline.
  if (message.size() <= main_thread_decode_limit) {
    return dispatch_bridge_message(app, webview_label, page_url, message, std::move(reply));
  }
  if (message.size() > max_bridge_message_size) {
    // An oversized message is answered without being copied into a task. decode_bridge_message
    // fails on its size check before parsing.
    return reply(decode_bridge_message(message).error());  // refused for its size, unread
  }
  // The views are copied into owned strings because the task may run after the caller's buffers
  // are gone.
  app.spawn_task([app, label = std::string(webview_label), url = std::string(page_url),
                  text = std::string(message), reply = std::move(reply)]() mutable {
    dispatch_bridge_message(app, label, url, text, std::move(reply));
  });
}

void AppState::on_bridge_message(std::string_view webview_label, std::string_view page_url,
                                 std::string_view message, BridgeReply reply) {
  handle_bridge_message(handle(), webview_label, page_url, message, std::move(reply));
}

}  // namespace vex::app
