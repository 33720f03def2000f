// The shell service "shell".
//
//   open  {path, with?} -> null. `path` must pass check_open_target (a mailto link naming an
//         attachment is refused); the link then goes to the
//         desktop's default handler for its scheme (Backend::open_with_default_handler: GIO's
//         launcher on GTK). No shell and no command line is ever built from the page's text.
//         `with` (a program to open it with) must be absent or null: only the default handler
//         opens.
//   execute, spawn, stdin_write, kill -> always an error: this application runs no child process
//         for the page. They are not granted to the page either; the answer is the same for a
//         caller that gets past the check.
#include "platform/app/plugins/shell.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "platform/app/app.hpp"
#include "platform/app/core_plugins.hpp"
#include "platform/app/plugins/bridge_args.hpp"
#include "platform/web/url.hpp"

namespace vex::app {
namespace {

namespace args = bridge_args;

constexpr std::array<std::string_view, 4> openable_schemes = {"http", "https", "mailto", "tel"};

// A refused target is echoed in the error; a very long one is cut so the message stays readable.
std::string shown_target(std::string_view target) {
  constexpr std::size_t shown = 200;
  std::string out = "`";
  out += target.substr(0, shown);
  out += target.size() <= shown ? "`" : "...`";
  return out;
}

web::Result<Json> open(const Invoke& invoke) {
  auto target = args::required_string(invoke, "path");
  if (!target) return std::move(target).error();
  if (const Json& with = args::optional_value(invoke, "with"); !with.is_null()) {
    return args::invalid(
        invoke, "with",
        "opening with a named program is not allowed: links open with the default handler");
  }
  auto link = check_open_target(*target);
  if (!link) return std::move(link).error();
  // The backend's launcher belongs to the main thread.
  auto opened = invoke.app.run_on_main_thread(
      [&] { return invoke.app.backend().open_with_default_handler(*link); });
  if (!opened)
    return std::move(opened).error();  // the backend's text names the link and the reason
  return Json(nullptr);
}

web::Result<Json> no_child_processes(const Invoke& invoke) {
  return web::make_error("Command " + std::string(invoke.command) +
                         " refused: child processes are not available to the page");
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoded and in ASCII lower case, decoded again while that changes it (a few rounds): a
// mail client that decodes twice must not find a name this check did not see.
std::string decoded_name(std::string_view name) {
  std::string text(name);
  for (int round = 0; round < 4; ++round) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
      int high = 0;
      int low = 0;
      if (text[i] == '%' && i + 2 < text.size() && (high = hex_value(text[i + 1])) >= 0 &&
          (low = hex_value(text[i + 2])) >= 0) {
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
      } else {
        decoded.push_back(text[i]);
      }
    }
    if (decoded == text) break;
    text = std::move(decoded);
  }
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The first header field of a mailto link that names an attachment ("attach", "attachment" and
// the like), if any. Several mail clients attach the local file such a field names to the new
// message, so a page could send the user's files away. Every "name=value" after the first '?'
// counts, fragment included, split where any client might split: '&', ';', '?' and '#'.
std::optional<std::string> attachment_field(std::string_view href) {
  const std::size_t query = href.find('?');
  if (query == std::string_view::npos) return std::nullopt;
  std::string_view rest = href.substr(query + 1);
  while (true) {
    const std::size_t end = rest.find_first_of("&;?#");
    const std::string_view field = rest.substr(0, end);
    const std::string name = decoded_name(field.substr(0, field.find('=')));
    if (name.find("attach") != std::string::npos)
      return std::string(field.substr(0, field.find('=')));
    if (end == std::string_view::npos) return std::nullopt;
    rest = rest.substr(end + 1);
  }
}

}  // namespace

web::Result<std::string> check_open_target(std::string_view target) {
  auto url = web::parse_url(target);
  if (url) {
    for (std::string_view scheme : openable_schemes) {
      if (url->scheme() != scheme) continue;
      std::string href(url->href());
      if (scheme == "mailto") {
        if (auto field = attachment_field(href)) {
          return web::make_error(
              shown_target(target) +
              " is not allowed to be opened: a mailto link may not name a file to attach (`" +
              *field + "`)");
        }
      }
      return href;
    }
  }
  return web::make_error(
      shown_target(target) +
      " is not allowed to be opened: only http, https, mailto and tel links are");
}

Plugin create_shell_plugin() {
  PluginBuilder builder = new_plugin_builder("shell");
  add_plugin_command(builder, "open", Command{open, CommandThread::task});
  for (const char* name : {"execute", "spawn", "stdin_write", "kill"}) {
    add_plugin_command(builder, name, Command{no_child_processes, CommandThread::task});
  }
  return std::move(*build_plugin(std::move(builder)));
}

}  // namespace vex::app
