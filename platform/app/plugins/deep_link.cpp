// The deep-link service "deep-link".
//
//   set-up         handle_start_up_deep_link with the process's command line (deep_link.hpp).
//   get_current    {} -> [link] or null: the link the program was started with.
//   is_registered  {protocol} -> whether the desktop's default handler of
//   x-scheme-handler/<protocol>
//                  is this program (looked up through GIO, as a launcher would).
//   register, unregister  {protocol} -> always an error: the program registers nothing at run time;
//                  the scheme is registered by the desktop entry installed with the application.
// Only get_current is granted to the page.
#include "platform/app/plugins/deep_link.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/app/app.hpp"
#include "platform/app/core_plugins.hpp"
#include "platform/app/events.hpp"
#include "platform/app/plugins/bridge_args.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/web/url.hpp"

namespace vex::app {
namespace {

namespace args = bridge_args;

// The service's state, one per application.
struct DeepLinkState {
  std::mutex lock;
  std::optional<std::string> current;
};

constexpr bool is_ascii_alpha(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// https://url.spec.whatwg.org/#url-scheme-string: an ASCII letter, then letters, digits, "+", "-",
// ".".
bool is_scheme_text(std::string_view text) noexcept {
  if (text.empty() || !is_ascii_alpha(text.front())) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
  });
}

std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

web::Error settings_error(std::string_view why) {
  return web::make_error("invalid settings of plugin deep-link: " + std::string(why));
}

web::Result<void> read_desktop_settings(const Json& desktop, DeepLinkSettings& settings) {
  if (!desktop.is_object()) return settings_error("`desktop` must be an object");
  for (const auto& [key, value] : desktop.items()) {
    if (key == "schemes") {
      if (!value.is_array()) return settings_error("`desktop.schemes` must be a list of texts");
      for (const Json& scheme : value) {
        if (!scheme.is_string() || !is_scheme_text(scheme.get_ref<const std::string&>())) {
          return settings_error("`desktop.schemes` holds " + scheme.dump() +
                                ", which is not a URL scheme");
        }
        settings.schemes.push_back(ascii_lower(scheme.get<std::string>()));
      }
    } else if (key == "domains") {
      if (!value.is_array()) return settings_error("`desktop.domains` must be a list");
    } else if (key == "name" || key == "role") {
      if (!value.is_string()) return settings_error("`desktop." + key + "` must be a text");
    } else {
      return settings_error("unknown key `desktop." + key + "`");
    }
  }
  return {};
}

DeepLinkState& state_of(const App& app) { return app.managed<DeepLinkState>(); }

web::Result<std::string> protocol_argument(const Invoke& invoke) {
  auto protocol = args::required_string(invoke, "protocol");
  if (!protocol) return protocol;
  if (!is_scheme_text(*protocol))
    return args::invalid(invoke, "protocol", "`" + *protocol + "` is not a URL scheme");
  return ascii_lower(std::move(*protocol));
}

web::Result<Json> get_current(const Invoke& invoke) {
  auto current = current_deep_link(invoke.app);
  if (!current) return Json(nullptr);
  return Json::array({*current});
}

web::Result<Json> refuse_registration(const Invoke& invoke) {
  auto protocol = protocol_argument(invoke);
  if (!protocol) return std::move(protocol).error();
  return web::make_error(
      "the URL scheme `" + *protocol + "` cannot be " +
      (invoke.command == "register" ? "registered" : "unregistered") +
      " at run time: its registration is outside the program, in the desktop entry "
      "installed with the application");
}

struct GObjectUnref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
struct GFree {
  void operator()(gpointer memory) const noexcept { g_free(memory); }
};

struct GStrvFree {
  void operator()(gchar** strings) const noexcept { g_strfreev(strings); }
};

// The program a desktop entry starts, as a launcher reads its command line: field codes dropped
// ("%%" is a literal "%"), then the first word with its quoting undone.
std::optional<std::string> entry_program(GAppInfo* info) {
  const char* command = g_app_info_get_commandline(info);
  if (command == nullptr) return std::nullopt;
  std::string expanded;
  for (const char* c = command; *c != '\0'; ++c) {
    if (*c != '%') {
      expanded.push_back(*c);
    } else if (c[1] == '%') {
      expanded.push_back('%');
      ++c;
    } else if (c[1] != '\0') {
      ++c;
    }
  }
  gint count = 0;
  gchar** words = nullptr;
  if (!g_shell_parse_argv(expanded.c_str(), &count, &words, nullptr)) return std::nullopt;
  std::unique_ptr<gchar*, GStrvFree> owned(words);
  if (count < 1 || *words[0] == '\0') return std::nullopt;
  return std::string(words[0]);
}

// Whether a desktop application's program is the running program.
bool is_this_program(GAppInfo* info) {
  auto program = entry_program(info);
  if (!program) return false;
  std::unique_ptr<gchar, GFree> found(g_find_program_in_path(program->c_str()));
  if (!found) return false;
  std::error_code error;
  auto theirs = std::filesystem::canonical(found.get(), error);
  if (error) return false;
  auto ours = std::filesystem::canonical("/proc/self/exe", error);
  return !error && theirs == ours;
}

web::Result<Json> is_registered(const Invoke& invoke) {
  auto protocol = protocol_argument(invoke);
  if (!protocol) return std::move(protocol).error();
  std::unique_ptr<GAppInfo, GObjectUnref> handler(
      g_app_info_get_default_for_uri_scheme(protocol->c_str()));
  return Json(handler != nullptr && is_this_program(handler.get()));
}

}  // namespace

web::Result<DeepLinkSettings> read_deep_link_settings(const Json& settings) {
  DeepLinkSettings read;
  if (settings.is_null()) return read;
  if (!settings.is_object()) return settings_error("the settings must be an object");
  for (const auto& [key, value] : settings.items()) {
    if (key == "desktop") {
      if (auto desktop = read_desktop_settings(value, read); !desktop)
        return std::move(desktop).error();
    } else if (key != "mobile") {
      // "mobile" (associated domains of the mobile platforms) means nothing on the desktop.
      return settings_error("unknown key `" + key + "`");
    }
  }
  return read;
}

web::Result<void> handle_start_up_deep_link(App& app, const Json& settings,
                                            const std::vector<std::string>& arguments) {
  auto read = read_deep_link_settings(settings);
  if (!read) return std::move(read).error();
  // Exactly one argument after the program's name.
  if (arguments.size() != 2) return {};
  auto url = web::parse_url(arguments[1]);
  if (!url) return {};
  const auto& schemes = read->schemes;
  if (std::find(schemes.begin(), schemes.end(), url->scheme()) == schemes.end()) return {};
  std::string link(url->href());
  {
    DeepLinkState& state = state_of(app);
    std::lock_guard guard(state.lock);
    state.current = link;
  }
  // Announced to whoever listens; at set-up nobody does yet.
  static_cast<void>(emit_app_event(app, deep_link_event, Json::array({std::move(link)})));
  return {};
}

std::optional<std::string> current_deep_link(const App& app) {
  DeepLinkState& state = state_of(app);
  std::lock_guard guard(state.lock);
  return state.current;
}

web::Result<Plugin> create_deep_link_plugin() {
  PluginBuilder builder = new_plugin_builder("deep-link");
  set_plugin_setup(builder, [](App& app, const Json& settings) {
    return handle_start_up_deep_link(app, settings, rt::process_arguments());
  });
  add_plugin_command(builder, "get_current", Command{get_current, CommandThread::task});
  add_plugin_command(builder, "register", Command{refuse_registration, CommandThread::task});
  add_plugin_command(builder, "unregister", Command{refuse_registration, CommandThread::task});
  add_plugin_command(builder, "is_registered", Command{is_registered, CommandThread::task});
  return build_plugin(std::move(builder));
}

}  // namespace vex::app
