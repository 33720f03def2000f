// The platform's own plugins: the core command families, the channel plugin, and the two services
// an application may add (shell and deep link).
#pragma once

#include "platform/app/plugin.hpp"
#include "platform/web/result.hpp"

namespace vex::app {

// The channel plugin's name; its "fetch" command is app::channel_fetch_command.
inline constexpr std::string_view channel_plugin_name = "vexlora-channel";

Plugin create_path_plugin();
Plugin create_event_plugin();
Plugin create_window_plugin();
Plugin create_webview_plugin();
Plugin create_app_plugin();
Plugin create_resources_plugin();
Plugin create_image_plugin();
Plugin create_menu_plugin();
Plugin create_channel_plugin();

// The services an application adds itself.
Plugin create_shell_plugin();
web::Result<Plugin> create_deep_link_plugin();

}  // namespace vex::app
