// Every command of a family is named twice in its manifest: "allow-<command>" allows it and
// "deny-<command>" denies it, the command's underscores written as hyphens. The entries are
// generated from the families' command lists; the default groups are written out, since their
// member order is fixed and is not the order of the commands.
#include "context/permission_catalogue.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vex::context {

namespace {

using std::string_view_literals::operator""sv;

// One family to turn into a manifest: the name it is filed under in the catalogue, the commands
// that each receive an allow entry and a deny entry, and the members of its default group.
struct FamilyManifest {
  std::string_view name;
  // build_manifest does not depend on this order, since the std::map it fills sorts the
  // identifiers itself.
  std::span<const std::string_view> commands;         // ascending byte order
  // Copied into the default group verbatim, order and any repeats included.
  std::span<const std::string_view> default_members;  // fixed order
};

// ---- the umbrella manifest -------------------------------------------------------------------

constexpr std::array core_default = {
    "core:path:default"sv,      "core:event:default"sv, "core:window:default"sv,
    "core:webview:default"sv,   "core:app:default"sv,   "core:image:default"sv,
    "core:resources:default"sv, "core:menu:default"sv,  "core:tray:default"sv,
};

// ---- app: facts about the application and application-wide settings ----------------------------

constexpr std::array app_commands = {
    "app_hide"sv,
    "app_show"sv,
    "bundle_type"sv,
    "default_window_icon"sv,
    "fetch_data_store_identifiers"sv,
    "identifier"sv,
    "name"sv,
    "register_listener"sv,
    "remove_data_store"sv,
    "remove_listener"sv,
    "set_app_theme"sv,
    "set_dock_visibility"sv,
    "version"sv,
    "vexkit_version"sv,
};
// Seven of the fourteen app commands are members. app_hide, app_show, default_window_icon, the two
// data-store commands, set_app_theme and set_dock_visibility get entries but no default
// membership. The seven members are the commands the command allow-list carries under plugin:app|.
constexpr std::array app_default = {
    "allow-version"sv,         "allow-name"sv,        "allow-vexkit-version"sv,
    "allow-identifier"sv,      "allow-bundle-type"sv, "allow-register-listener"sv,
    "allow-remove-listener"sv,
};

// ---- event: the page's application events --------------------------------------------------

constexpr std::array event_commands = {"emit"sv, "emit_to"sv, "listen"sv, "unlisten"sv};
// All four event commands are members, in an order different from event_commands.
constexpr std::array event_default = {"allow-listen"sv, "allow-unlisten"sv, "allow-emit"sv,
                                      "allow-emit-to"sv};

// ---- image: image resources -----------------------------------------------------------------

constexpr std::array image_commands = {"from_bytes"sv, "from_path"sv, "new"sv, "rgba"sv, "size"sv};
// All five image commands are members.
constexpr std::array image_default = {"allow-new"sv, "allow-from-bytes"sv, "allow-from-path"sv,
                                      "allow-rgba"sv, "allow-size"sv};

// ---- menu: native menus and menu items ------------------------------------------------------

constexpr std::array menu_commands = {
    "append"sv,
    "create_default"sv,
    "get"sv,
    "insert"sv,
    "is_checked"sv,
    "is_enabled"sv,
    "items"sv,
    "new"sv,
    "popup"sv,
    "prepend"sv,
    "remove"sv,
    "remove_at"sv,
    "set_accelerator"sv,
    "set_as_app_menu"sv,
    "set_as_help_menu_for_nsapp"sv,
    "set_as_window_menu"sv,
    "set_as_windows_menu_for_nsapp"sv,
    "set_checked"sv,
    "set_enabled"sv,
    "set_icon"sv,
    "set_text"sv,
    "text"sv,
};
// Every one of the 22 menu commands is a member, each once, in this fixed order.
constexpr std::array menu_default = {
    "allow-new"sv,
    "allow-append"sv,
    "allow-prepend"sv,
    "allow-insert"sv,
    "allow-remove"sv,
    "allow-remove-at"sv,
    "allow-items"sv,
    "allow-get"sv,
    "allow-popup"sv,
    "allow-create-default"sv,
    "allow-set-as-app-menu"sv,
    "allow-set-as-window-menu"sv,
    "allow-text"sv,
    "allow-set-text"sv,
    "allow-is-enabled"sv,
    "allow-set-enabled"sv,
    "allow-set-accelerator"sv,
    "allow-set-as-windows-menu-for-nsapp"sv,
    "allow-set-as-help-menu-for-nsapp"sv,
    "allow-is-checked"sv,
    "allow-set-checked"sv,
    "allow-set-icon"sv,
};

// ---- path: operations on path texts and well-known folders ----------------------------------

constexpr std::array path_commands = {
    "basename"sv, "dirname"sv,   "extname"sv, "is_absolute"sv,
    "join"sv,     "normalize"sv, "resolve"sv, "resolve_directory"sv};
// All eight path commands are members.
constexpr std::array path_default = {
    "allow-resolve-directory"sv, "allow-resolve"sv, "allow-normalize"sv, "allow-join"sv,
    "allow-dirname"sv,           "allow-extname"sv, "allow-basename"sv,  "allow-is-absolute"sv};

// ---- resources: the table of page-held resources --------------------------------------------

constexpr std::array resources_commands = {"close"sv};
// The only resources command is the only member.
constexpr std::array resources_default = {"allow-close"sv};

// ---- tray: system-tray icons ----------------------------------------------------------------

constexpr std::array tray_commands = {
    "get_by_id"sv,
    "new"sv,
    "remove_by_id"sv,
    "set_icon"sv,
    "set_icon_as_template"sv,
    "set_menu"sv,
    "set_show_menu_on_left_click"sv,
    "set_temp_dir_path"sv,
    "set_title"sv,
    "set_tooltip"sv,
    "set_visible"sv,
};
// Every one of the 11 tray commands is a member.
constexpr std::array tray_default = {
    "allow-new"sv,
    "allow-get-by-id"sv,
    "allow-remove-by-id"sv,
    "allow-set-icon"sv,
    "allow-set-menu"sv,
    "allow-set-tooltip"sv,
    "allow-set-title"sv,
    "allow-set-visible"sv,
    "allow-set-temp-dir-path"sv,
    "allow-set-icon-as-template"sv,
    "allow-set-show-menu-on-left-click"sv,
};

// ---- webview: the web views of the windows ----------------------------------------------------

constexpr std::array webview_commands = {
    "clear_all_browsing_data"sv,
    "create_webview"sv,
    "create_webview_window"sv,
    "get_all_webviews"sv,
    "internal_toggle_devtools"sv,
    "print"sv,
    "reparent"sv,
    "set_webview_auto_resize"sv,
    "set_webview_background_color"sv,
    "set_webview_focus"sv,
    "set_webview_position"sv,
    "set_webview_size"sv,
    "set_webview_zoom"sv,
    "webview_close"sv,
    "webview_hide"sv,
    "webview_position"sv,
    "webview_show"sv,
    "webview_size"sv,
};
// Only 4 of the 18 webview commands are members; the other 14, such as create_webview, print and
// set_webview_zoom, get entries but no membership. These four match the plugin:webview| keys of
// the command allow-list.
constexpr std::array webview_default = {"allow-get-all-webviews"sv, "allow-webview-position"sv,
                                        "allow-webview-size"sv, "allow-internal-toggle-devtools"sv};

// ---- window: the application's windows --------------------------------------------------------

constexpr std::array window_commands = {
    "available_monitors"sv,
    "center"sv,
    "close"sv,
    "create"sv,
    "current_monitor"sv,
    "cursor_position"sv,
    "destroy"sv,
    "get_all_windows"sv,
    "hide"sv,
    "inner_position"sv,
    "inner_size"sv,
    "internal_toggle_maximize"sv,
    "is_always_on_top"sv,
    "is_closable"sv,
    "is_decorated"sv,
    "is_enabled"sv,
    "is_focused"sv,
    "is_fullscreen"sv,
    "is_maximizable"sv,
    "is_maximized"sv,
    "is_minimizable"sv,
    "is_minimized"sv,
    "is_resizable"sv,
    "is_visible"sv,
    "maximize"sv,
    "minimize"sv,
    "monitor_from_point"sv,
    "outer_position"sv,
    "outer_size"sv,
    "primary_monitor"sv,
    "request_user_attention"sv,
    "scale_factor"sv,
    "set_always_on_bottom"sv,
    "set_always_on_top"sv,
    "set_background_color"sv,
    "set_badge_count"sv,
    "set_badge_label"sv,
    "set_closable"sv,
    "set_content_protected"sv,
    "set_cursor_grab"sv,
    "set_cursor_icon"sv,
    "set_cursor_position"sv,
    "set_cursor_visible"sv,
    "set_decorations"sv,
    "set_effects"sv,
    "set_enabled"sv,
    "set_focus"sv,
    "set_focusable"sv,
    "set_fullscreen"sv,
    "set_icon"sv,
    "set_ignore_cursor_events"sv,
    "set_max_size"sv,
    "set_maximizable"sv,
    "set_min_size"sv,
    "set_minimizable"sv,
    "set_overlay_icon"sv,
    "set_position"sv,
    "set_progress_bar"sv,
    "set_resizable"sv,
    "set_shadow"sv,
    "set_simple_fullscreen"sv,
    "set_size"sv,
    "set_size_constraints"sv,
    "set_skip_taskbar"sv,
    "set_theme"sv,
    "set_title"sv,
    "set_title_bar_style"sv,
    "set_visible_on_all_workspaces"sv,
    "show"sv,
    "start_dragging"sv,
    "start_resize_dragging"sv,
    "theme"sv,
    "title"sv,
    "toggle_maximize"sv,
    "unmaximize"sv,
    "unminimize"sv,
};
// 26 of the 76 window commands are members. They are exactly the window keys the command
// allow-list grants twice; close, maximize and minimize appear there with a single grant and are
// not members here.
constexpr std::array window_default = {
    "allow-get-all-windows"sv,    "allow-scale-factor"sv,
    "allow-inner-position"sv,     "allow-outer-position"sv,
    "allow-inner-size"sv,         "allow-outer-size"sv,
    "allow-is-fullscreen"sv,      "allow-is-minimized"sv,
    "allow-is-maximized"sv,       "allow-is-focused"sv,
    "allow-is-decorated"sv,       "allow-is-resizable"sv,
    "allow-is-maximizable"sv,     "allow-is-minimizable"sv,
    "allow-is-closable"sv,        "allow-is-visible"sv,
    "allow-is-enabled"sv,         "allow-title"sv,
    "allow-current-monitor"sv,    "allow-primary-monitor"sv,
    "allow-monitor-from-point"sv, "allow-available-monitors"sv,
    "allow-cursor-position"sv,    "allow-theme"sv,
    "allow-is-always-on-top"sv,   "allow-internal-toggle-maximize"sv,
};

// ---- the two services the shell adds --------------------------------------------------------

constexpr std::array deep_link_commands = {"get_current"sv, "is_registered"sv, "register"sv,
                                           "unregister"sv};
// Only get_current of the four deep-link commands, which is the one deep-link key of the command
// allow-list.
constexpr std::array deep_link_default = {"allow-get-current"sv};

// Each of these five commands still gets an allow entry and a deny entry, whether or not the
// default group names it.
constexpr std::array shell_commands = {"execute"sv, "kill"sv, "open"sv, "spawn"sv, "stdin_write"sv};
// Only open is a member; execute, kill, spawn and stdin_write have entries but no default
// membership.
constexpr std::array shell_default = {"allow-open"sv};

// In ascending byte order of the manifest names: `core` first, `shell` last.
constexpr std::array<FamilyManifest, 12> manifests = {{
    {"core", {}, core_default},
    {"core:app", app_commands, app_default},
    {"core:event", event_commands, event_default},
    {"core:image", image_commands, image_default},
    {"core:menu", menu_commands, menu_default},
    {"core:path", path_commands, path_default},
    {"core:resources", resources_commands, resources_default},
    {"core:tray", tray_commands, tray_default},
    {"core:webview", webview_commands, webview_default},
    {"core:window", window_commands, window_default},
    {"deep-link", deep_link_commands, deep_link_default},
    {"shell", shell_commands, shell_default},
}};

// "allow-" or "deny-" followed by the command name with every "_" written as "-".
std::string permission_identifier(std::string_view prefix, std::string_view command) {
  // Reserved to prefix plus command length, which is exact because each character maps to one
  // character. For example, "deny-" with "set_as_app_menu" gives "deny-set-as-app-menu".
  std::string identifier(prefix);
  identifier.reserve(prefix.size() + command.size());
  // Only underscores change; every other character is copied as it is.
  for (char c : command) identifier.push_back(c == '_' ? '-' : c);
  return identifier;
}

// One command, no description, scope, platform list or version.
app::PermissionEntry permission_entry(std::string identifier,
                                      std::vector<std::string> allow_commands,
                                      std::vector<std::string> deny_commands) {
  // Everything optional is left unset, so the entry carries only its identifier and its one
  // allowed or denied command.
  return app::PermissionEntry{.identifier = std::move(identifier),
                              .allow_commands = std::move(allow_commands),
                              .deny_commands = std::move(deny_commands),
                              .description = std::nullopt,
                              .scope_allow = std::nullopt,
                              .scope_deny = std::nullopt,
                              .platforms = std::nullopt,
                              .version = std::nullopt};
}

// The identifier is hyphenated but the listed command keeps its underscores: "remove_at" yields
// "allow-remove-at", which allows "remove_at".
app::PermissionEntry allow_entry(std::string_view command) {
  return permission_entry(permission_identifier("allow-", command), {std::string(command)}, {});
}

// Mirrors allow_entry: the same hyphenated name after "deny-", with the command in deny_commands
// and nothing allowed.
app::PermissionEntry deny_entry(std::string_view command) {
  return permission_entry(permission_identifier("deny-", command), {}, {std::string(command)});
}

// Builds one family's manifest: a default group plus 2 × commands.size() permission entries. The
// umbrella "core" family has no commands, so its manifest holds the group alone, with its nine
// members.
app::PermissionManifest build_manifest(const FamilyManifest& family) {
  // The group is named "default" with an empty description in every manifest; only the family name
  // under which build_permission_catalogue files it differs.
  app::PermissionGroup default_group{.identifier = "default", .description = "", .members = {}};
  default_group.members.reserve(family.default_members.size());
  for (std::string_view member : family.default_members) default_group.members.emplace_back(member);

  // Every allow entry, then every deny entry: ascending byte order of the identifiers.
  std::map<std::string, app::PermissionEntry> permissions;
  // No family lists a command twice, and "allow-" and "deny-" keys never collide, so every insert
  // adds a new key and the discarded result loses nothing.
  for (std::string_view command : family.commands) {
    app::PermissionEntry entry = allow_entry(command);
    // Copied before the call, since entry is moved into that same call and its identifier must not
    // be read from a moved-from entry.
    std::string identifier = entry.identifier;
    (void)app::permission_map_insert(permissions, std::move(identifier), std::move(entry));
  }
  // The map's order, not this loop's, decides the final order; for resources the map holds
  // "allow-close" then "deny-close".
  for (std::string_view command : family.commands) {
    app::PermissionEntry entry = deny_entry(command);
    std::string identifier = entry.identifier;
    (void)app::permission_map_insert(permissions, std::move(identifier), std::move(entry));
  }

  // There are no named groups besides the default one, and no global scope schema.
  return app::PermissionManifest{.default_group = std::move(default_group),
                                 .global_scope_schema = std::nullopt,
                                 .permissions = std::move(permissions),
                                 .groups = {}};
}

}  // namespace

// Files each of the 12 family manifests under its name. The names are distinct, so each insert
// adds one manifest, and the catalogue is built fresh on every call.
app::PermissionCatalogue build_permission_catalogue() {
  app::PermissionCatalogue catalogue;
  for (const FamilyManifest& family : manifests) {
    (void)app::catalogue_insert(catalogue, std::string(family.name), build_manifest(family));
  }
  return catalogue;
}

}  // namespace vex::context
