/*
 * Builds a Plugin from a PluginBuilder: the free functions fill the builder's name, navigation
 * hook, set-up and commands, and build_plugin moves them into a Plugin after refusing the reserved
 * names.
 */
#include "platform/app/plugin.hpp"

#include <utility>

namespace vex::app {

const Command* Plugin::find_command(std::string_view name) const {
  auto found = commands_.find(name);
  // The pointer refers into the plugin's own map; an unknown name gives null.
  return found == commands_.end() ? nullptr : &found->second;
}

PluginBuilder new_plugin_builder(std::string name) {
  PluginBuilder builder;
  builder.name_ = std::move(name);
  builder.navigation_hook_ = [](const Webview&, const web::Url&) { return true; };
  return builder;
}

void set_navigation_hook(PluginBuilder& builder, NavigationHook hook) {
  builder.navigation_hook_ = std::move(hook);
}

void set_plugin_setup(PluginBuilder& builder, PluginSetup setup) {
  builder.setup_ = std::move(setup);
}

void add_plugin_command(PluginBuilder& builder, std::string name, Command command) {
  // A second command of the same name replaces the first.
  builder.commands_.insert_or_assign(std::move(name), std::move(command));
}

web::Result<Plugin> build_plugin(PluginBuilder builder) {
  // The comparison is exact, so a differently cased name is accepted.
  if (builder.name_ == "core" || builder.name_ == platform_name) {
    return web::make_error("plugin name `" + builder.name_ + "` is reserved");
  }
  Plugin plugin;
  plugin.name_ = std::move(builder.name_);
  plugin.navigation_hook_ = std::move(builder.navigation_hook_);
  plugin.setup_ = std::move(builder.setup_);
  plugin.commands_ = std::move(builder.commands_);
  return plugin;
}

}  // namespace vex::app
