// The configuration record. Most of its fields exist for development and packaging tools and keep
// their empty or default values; what the running program reads is the identifier, the window, the
// front-end location, the web engine's installation mode and the plugin settings.
#include "context/shell_configuration.hpp"

#include <string>
#include <utility>
#include <vector>

#include "context/window_definition.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/web/url.hpp"

namespace vex::context {

namespace {

web::Url parse_hosted_address(std::string_view hosted_address) {
  auto parsed = web::parse_url(hosted_address);
  if (!parsed) rt::raise_fatal_error(hosted_address_failure, parsed.error().description);
  return std::move(*parsed);
}

// {"desktop": {"schemes": ["harrowmint"]}}, built from the inside out.
app::Json deep_link_settings() {
  app::Json schemes = app::Json::array({std::string(deep_link_scheme)});
  app::Json::object_t desktop;
  (void)app::json_object_insert(desktop, "schemes", std::move(schemes));
  app::Json::object_t settings;
  (void)app::json_object_insert(settings, "desktop", app::Json(std::move(desktop)));
  return app::Json(std::move(settings));
}

}  // namespace

app::ShellConfiguration build_shell_configuration(std::string_view hosted_address) {
  // 1. Identity.
  std::string display_name(product_name);
  std::string version(version_text);
  std::string identifier(application_identifier);

  // 2. The window `main`.
  app::WindowDefinition main_window = build_main_window_definition();

  // 3. The hosted address, once for the development server and once for the front-end location.
  web::Url dev_server_url = parse_hosted_address(hosted_address);
  web::Url front_end_url = parse_hosted_address(hosted_address);

  // 4. The icons.
  std::vector<std::string> icons;
  icons.reserve(icon_files.size());
  for (std::string_view icon : icon_files) icons.emplace_back(icon);

  // 5. The other platforms' packaging defaults.
  app::RpmPackaging rpm = app::default_rpm_packaging();
  app::MacosPackaging macos = app::default_macos_packaging();
  app::IosPackaging ios = app::default_ios_packaging();

  // 6. The plugin settings: only the deep-link service's scheme.
  app::PluginSettings plugin_settings;
  (void)app::plugin_settings_insert(plugin_settings, "deep-link", deep_link_settings());

  // 7. The record.
  app::ShellConfiguration configuration;
  configuration.schema_ref = std::nullopt;
  configuration.display_name = std::move(display_name);
  configuration.executable_name = std::nullopt;
  configuration.version = std::move(version);
  configuration.identifier = std::move(identifier);

  configuration.app_section.windows.push_back(std::move(main_window));
  configuration.app_section.security =
      app::SecuritySection{};  // no policy, no isolation, no prototype lock
  configuration.app_section.tray_icon = std::nullopt;
  configuration.app_section.mac_private_api = false;
  configuration.app_section.expose_global_api = true;
  configuration.app_section.linux_app_id = false;

  configuration.build_section.dev_server_url = std::move(dev_server_url);
  configuration.build_section.front_end_location =
      app::FrontEndSource{app::RemoteUrl{std::move(front_end_url)}};

  app::PackagingSection& packaging = configuration.packaging_section;
  packaging.packaging_enabled = true;
  packaging.icon_files = std::move(icons);
  packaging.windows_packaging.webview_runtime_install = app::FetchBootstrapper{.silent = true};
  packaging.windows_packaging.installer_allows_downgrade = true;
  packaging.linux_packaging.rpm = std::move(rpm);
  packaging.macos_packaging = std::move(macos);
  packaging.ios_packaging = std::move(ios);
  packaging.android_packaging = app::AndroidPackaging{
      .min_sdk_version = 24, .version_code = std::nullopt, .auto_increment_version_code = false};

  configuration.plugin_settings = std::move(plugin_settings);
  return configuration;
}

}  // namespace vex::context
