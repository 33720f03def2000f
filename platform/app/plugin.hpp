// Plugins: a name, a navigation hook, a set-up, and the bridge commands the plugin knows.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app/json.hpp"
#include "platform/web/result.hpp"
#include "platform/web/url.hpp"

namespace vex::app {

class App;

// A web view as hooks and commands see it.
struct Webview {
  std::string label;
  std::string window_label;
};

// Returns true to let a top-level navigation proceed.
using NavigationHook = std::function<bool(const Webview& webview, const web::Url& url)>;
// The application's set-up hook, called once when the event loop is ready.
using SetupHook = std::function<web::Result<void>(App& app)>;
// A plugin's set-up, given the plugin's entry of the configuration's plugin settings (null if
// none).
using PluginSetup = std::function<web::Result<void>(App& app, const Json& settings)>;

// One bridge call as a plugin's command sees it.
struct Invoke {
  App& app;
  const Webview& webview;
  std::string_view command;  // the name after "|"
  const Json& args;          // always an object
};

// Where a command runs: synchronous commands on the main thread, the others on a task thread.
enum class CommandThread : std::uint8_t { main, task };

struct Command {
  std::function<web::Result<Json>(const Invoke& invoke)> handler;
  CommandThread thread = CommandThread::task;
};

class Plugin {
 public:
  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  [[nodiscard]] bool navigation_allowed(const Webview& webview, const web::Url& url) const {
    return navigation_hook_(webview, url);
  }
  [[nodiscard]] web::Result<void> setup(App& app, const Json& settings) const {
    return setup_ ? setup_(app, settings) : web::Result<void>{};
  }
  [[nodiscard]] const Command* find_command(std::string_view name) const;
  [[nodiscard]] bool has_setup() const noexcept { return static_cast<bool>(setup_); }

 private:
  friend web::Result<Plugin> build_plugin(class PluginBuilder builder);
  std::string name_;
  NavigationHook navigation_hook_;
  PluginSetup setup_;
  std::map<std::string, Command, std::less<>> commands_;
};

class PluginBuilder {
 private:
  friend PluginBuilder new_plugin_builder(std::string name);
  friend void set_navigation_hook(PluginBuilder& builder, NavigationHook hook);
  friend void set_plugin_setup(PluginBuilder& builder, PluginSetup setup);
  friend void add_plugin_command(PluginBuilder& builder, std::string name, Command command);
  friend web::Result<Plugin> build_plugin(PluginBuilder builder);
  std::string name_;
  NavigationHook navigation_hook_;
  PluginSetup setup_;
  std::map<std::string, Command, std::less<>> commands_;
};

// The platform's own name; like "core" it is reserved and no plugin may bear it.
inline constexpr std::string_view platform_name = "vexkit";

// A builder whose hooks all have their defaults: the default navigation hook allows everything.
PluginBuilder new_plugin_builder(std::string name);
void set_navigation_hook(PluginBuilder& builder, NavigationHook hook);
void set_plugin_setup(PluginBuilder& builder, PluginSetup setup);
void add_plugin_command(PluginBuilder& builder, std::string name, Command command);
// Refuses only the reserved names ("core" and the platform's own name).
web::Result<Plugin> build_plugin(PluginBuilder builder);

}  // namespace vex::app
