// The framework's full configuration record. The running system reads only a few of its fields;
// the rest exists so the record keeps the shape a development or packaging tool expects.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/app/json.hpp"
#include "platform/app/window_definition.hpp"
#include "platform/web/url.hpp"

namespace vex::app {

// A content-security policy: one policy text, or directive name -> sources.
using ContentSecurityPolicy =
    std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

// The list form of a path scope; PathScope may instead hold just a plain vector of paths.
struct PathScopeLists {
  std::vector<std::filesystem::path> allow;
  std::vector<std::filesystem::path> deny;
  bool require_literal_leading_dot = false;
};
using PathScope = std::variant<std::vector<std::filesystem::path>, PathScopeLists>;

// By default the scope is an empty plain list and access is off.
struct LocalFileAccess {
  PathScope path_scope = std::vector<std::filesystem::path>{};
  bool enabled = false;
};

// An IsolationMode defaults to IsolationDirect, and only the isolated form carries a directory.
struct IsolationDirect {};
struct IsolationIsolated {
  std::filesystem::path directory;
};
using IsolationMode = std::variant<IsolationDirect, IsolationIsolated>;

// One optional text per header, so a header left unset stays distinct from one set to an empty
// text.
struct ExtraResponseHeaders {
  std::optional<std::string> access_control_allow_credentials;
  std::optional<std::string> access_control_allow_headers;
  std::optional<std::string> access_control_allow_methods;
  std::optional<std::string> access_control_expose_headers;
  std::optional<std::string> access_control_max_age;
  std::optional<std::string> cross_origin_embedder_policy;
  std::optional<std::string> cross_origin_opener_policy;
  std::optional<std::string> cross_origin_resource_policy;
  std::optional<std::string> permissions_policy;
  std::optional<std::string> service_worker_allowed;
  std::optional<std::string> timing_allow_origin;
  std::optional<std::string> x_content_type_options;
  std::optional<std::string> custom_header;
};

// Each policy is either one text or a map from directive to sources, and may be absent.
// asset_policy_rewrite is either a switch or a list of texts, and starts as false.
struct SecuritySection {
  std::optional<ContentSecurityPolicy> content_security_policy;
  std::optional<ContentSecurityPolicy> dev_content_security_policy;
  bool lock_prototypes = false;
  std::variant<bool, std::vector<std::string>> asset_policy_rewrite = false;
  LocalFileAccess local_file_access;
  IsolationMode isolation = IsolationDirect{};
  std::vector<Json> inline_capabilities;
  std::optional<ExtraResponseHeaders> extra_response_headers;
};

// icon_path is the only field here that is neither optional nor given a default.
// menu_on_left_click starts as true.
struct TrayIconSettings {
  std::optional<std::string> id;
  std::filesystem::path icon_path;
  bool icon_as_template = false;
  bool menu_on_left_click = true;
  std::optional<std::string> title;
  std::optional<std::string> tooltip;
};

struct AppSection {
  std::vector<WindowDefinition> windows;
  SecuritySection security;
  std::optional<TrayIconSettings> tray_icon;
  bool mac_private_api = false;
  bool expose_global_api = false;
  bool linux_app_id = false;
};

// Each front-end source is its own struct, so std::visit and std::holds_alternative on
// FrontEndSource tell them apart by type.
struct RemoteUrl {
  web::Url url;
};
struct LocalDirectory {
  std::filesystem::path path;
};
struct FileList {
  std::vector<std::filesystem::path> paths;
};
using FrontEndSource = std::variant<RemoteUrl, LocalDirectory, FileList>;

// A runner command takes an argument list and a path as its folder, while a hook holds one script
// text with its folder as plain text.
struct RunnerCommand {
  std::string command;
  std::optional<std::filesystem::path> cwd;
  std::vector<std::string> args;
};
struct HookCommand {
  std::string script;
  std::optional<std::string> cwd;
};

// Every entry starts absent or empty, and strip_unused_commands starts as false.
struct BuildSection {
  std::optional<RunnerCommand> run_command;
  std::optional<web::Url> dev_server_url;
  std::optional<FrontEndSource> front_end_location;
  std::optional<HookCommand> before_dev_hook;
  std::optional<HookCommand> before_build_hook;
  std::optional<HookCommand> before_packaging_hook;
  std::optional<std::vector<std::string>> feature_list;
  std::vector<std::filesystem::path> watch_folders;
  bool strip_unused_commands = false;
};

// How an installer provides the web engine runtime on the original desktop.
struct SkipInstall {};
// The three installer forms each carry only a silent flag, true by default. Being distinct struct
// types keeps them apart within WebviewRuntimeInstall.
struct FetchBootstrapper {
  bool silent = true;
};
struct ShipBootstrapper {
  bool silent = true;
};
struct ShipOfflineInstaller {
  bool silent = true;
};
struct PinnedRuntime {
  std::filesystem::path path;
};
using WebviewRuntimeInstall = std::variant<SkipInstall, FetchBootstrapper, ShipBootstrapper,
                                           ShipOfflineInstaller, PinnedRuntime>;

// The defaults are a silent fetched bootstrapper (FetchBootstrapper{true}) and installers that
// allow a downgrade.
struct WindowsPackaging {
  std::optional<std::string> sign_digest;
  std::optional<std::string> cert_thumbprint;
  std::optional<std::string> timestamp_server;
  bool timestamp_protocol = false;
  WebviewRuntimeInstall webview_runtime_install = FetchBootstrapper{true};
  bool installer_allows_downgrade = true;
  std::optional<Json> msi_installer;   // installer-tool subsection
  std::optional<Json> nsis_installer;  // installer-tool subsection
  std::optional<std::string> custom_sign_command;
};

// release starts as "1", and the other fields start absent or empty.
struct RpmPackaging {
  std::string release = "1";
  std::optional<std::string> epoch;
  std::vector<std::string> depends;
  std::map<std::string, std::string> files;
};
struct LinuxPackaging {
  RpmPackaging rpm;
};
// The default minimum is "10.13", and for the iOS section below it is "14.0".
struct MacosPackaging {
  std::string minimum_system_version = "10.13";
  std::vector<std::string> frameworks;
  std::map<std::string, std::string> files;
};
struct IosPackaging {
  std::string minimum_system_version = "14.0";
  std::vector<std::string> frameworks;
};
// min_sdk_version defaults to 24, and version_code starts absent with no automatic increment.
struct AndroidPackaging {
  std::uint32_t min_sdk_version = 24;
  std::optional<std::uint32_t> version_code;
  bool auto_increment_version_code = false;
};

// Packaging starts disabled. targets is optional, so an absent list stays distinct from an empty
// one.
struct PackagingSection {
  bool packaging_enabled = false;
  std::optional<std::vector<std::string>> targets;
  std::vector<std::string> icon_files;
  std::optional<Json> packaged_resources;
  std::optional<std::string> publisher;
  std::optional<std::string> homepage;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::filesystem::path> license_file;
  std::optional<std::string> category;
  std::optional<std::string> short_description;
  std::optional<std::string> long_description;
  std::optional<Json> file_associations;
  std::optional<std::vector<std::string>> external_binaries;
  bool use_local_tools_dir = false;
  bool create_updater_artifacts = false;
  WindowsPackaging windows_packaging;
  LinuxPackaging linux_packaging;
  MacosPackaging macos_packaging;
  IosPackaging ios_packaging;
  AndroidPackaging android_packaging;
};

// Plugin name -> the JSON settings that plugin reads at its set-up.
using PluginSettings = std::map<std::string, Json>;

// The default settings of the packaging subsections of other platforms.
RpmPackaging default_rpm_packaging();
// Each of these returns a value-initialised struct, so its defaults are exactly the member
// initialisers above.
MacosPackaging default_macos_packaging();
IosPackaging default_ios_packaging();

// Insert under a key; each gives back the value displaced, if any.
std::optional<Json> json_object_insert(Json::object_t& object, std::string key, Json value);
// The displaced value is returned rather than dropped, so a caller can notice a plugin named
// twice.
std::optional<Json> plugin_settings_insert(PluginSettings& settings, std::string plugin_name,
                                           Json value);

// identifier is the one top-level text that is not optional, and it starts empty.
struct ShellConfiguration {
  std::optional<std::string> schema_ref;
  std::optional<std::string> display_name;
  std::optional<std::string> executable_name;
  std::optional<std::string> version;
  std::string identifier;
  AppSection app_section;
  BuildSection build_section;
  PackagingSection packaging_section;
  PluginSettings plugin_settings;
};

}  // namespace vex::app
