// The bridge commands the hosted page may call. Every command is granted the same way: the standard
// grant, to the window `main`, for calls from the application's own content and from pages of the
// six remote origins. A key holds as many copies of the standard grant as permission groups grant
// it; the copies change no decision.
#include "context/command_allow_list.hpp"

#include <array>
#include <string>
#include <utility>

#include "platform/runtime/runtime.hpp"

namespace vex::context {

namespace {

using std::string_view_literals::operator""sv;

// One row of the allow-list: the full command key as the bridge names it, "plugin:" + family + "|"
// + command, and how many standard grants its list receives.
struct AllowedCommand {
  std::string_view key;
  // Each copy adds 1 + origin_hosts.size() entries, so with the six default hosts
  // "plugin:event|listen" at 3 gets 21 entries. A value of zero or less appends nothing, and the
  // key is still inserted, with an empty list.
  int grants;  // copies of the standard grant
};

// Ascending byte order of the key, a key that is a prefix of another first.
constexpr std::array<AllowedCommand, 93> allowed_commands = {{
    {"plugin:app|bundle_type"sv, 1},
    {"plugin:app|identifier"sv, 1},
    {"plugin:app|name"sv, 1},
    {"plugin:app|register_listener"sv, 1},
    {"plugin:app|remove_listener"sv, 1},
    {"plugin:app|version"sv, 1},
    {"plugin:app|vexkit_version"sv, 1},
    {"plugin:deep-link|get_current"sv, 1},
    {"plugin:event|emit"sv, 2},
    {"plugin:event|emit_to"sv, 2},
    {"plugin:event|listen"sv, 3},
    {"plugin:event|unlisten"sv, 2},
    {"plugin:image|from_bytes"sv, 1},
    {"plugin:image|from_path"sv, 1},
    {"plugin:image|new"sv, 1},
    {"plugin:image|rgba"sv, 1},
    {"plugin:image|size"sv, 1},
    {"plugin:menu|append"sv, 1},
    {"plugin:menu|create_default"sv, 1},
    {"plugin:menu|get"sv, 1},
    {"plugin:menu|insert"sv, 1},
    {"plugin:menu|is_checked"sv, 1},
    {"plugin:menu|is_enabled"sv, 1},
    {"plugin:menu|items"sv, 1},
    {"plugin:menu|new"sv, 1},
    {"plugin:menu|popup"sv, 1},
    {"plugin:menu|prepend"sv, 1},
    {"plugin:menu|remove"sv, 1},
    {"plugin:menu|remove_at"sv, 1},
    {"plugin:menu|set_accelerator"sv, 1},
    {"plugin:menu|set_as_app_menu"sv, 1},
    {"plugin:menu|set_as_help_menu_for_nsapp"sv, 1},
    {"plugin:menu|set_as_window_menu"sv, 1},
    {"plugin:menu|set_as_windows_menu_for_nsapp"sv, 1},
    {"plugin:menu|set_checked"sv, 1},
    {"plugin:menu|set_enabled"sv, 1},
    {"plugin:menu|set_icon"sv, 1},
    {"plugin:menu|set_text"sv, 1},
    {"plugin:menu|text"sv, 1},
    {"plugin:path|basename"sv, 1},
    {"plugin:path|dirname"sv, 1},
    {"plugin:path|extname"sv, 1},
    {"plugin:path|is_absolute"sv, 1},
    {"plugin:path|join"sv, 1},
    {"plugin:path|normalize"sv, 1},
    {"plugin:path|resolve"sv, 1},
    {"plugin:path|resolve_directory"sv, 1},
    {"plugin:resources|close"sv, 1},
    {"plugin:shell|open"sv, 1},
    {"plugin:tray|get_by_id"sv, 1},
    {"plugin:tray|new"sv, 1},
    {"plugin:tray|remove_by_id"sv, 1},
    {"plugin:tray|set_icon"sv, 1},
    {"plugin:tray|set_icon_as_template"sv, 1},
    {"plugin:tray|set_menu"sv, 1},
    {"plugin:tray|set_show_menu_on_left_click"sv, 1},
    {"plugin:tray|set_temp_dir_path"sv, 1},
    {"plugin:tray|set_title"sv, 1},
    {"plugin:tray|set_tooltip"sv, 1},
    {"plugin:tray|set_visible"sv, 1},
    {"plugin:webview|get_all_webviews"sv, 1},
    {"plugin:webview|internal_toggle_devtools"sv, 1},
    {"plugin:webview|webview_position"sv, 1},
    {"plugin:webview|webview_size"sv, 1},
    {"plugin:window|available_monitors"sv, 2},
    {"plugin:window|close"sv, 1},
    {"plugin:window|current_monitor"sv, 2},
    {"plugin:window|cursor_position"sv, 2},
    {"plugin:window|get_all_windows"sv, 2},
    {"plugin:window|inner_position"sv, 2},
    {"plugin:window|inner_size"sv, 2},
    {"plugin:window|internal_toggle_maximize"sv, 2},
    {"plugin:window|is_always_on_top"sv, 2},
    {"plugin:window|is_closable"sv, 2},
    {"plugin:window|is_decorated"sv, 2},
    {"plugin:window|is_enabled"sv, 2},
    {"plugin:window|is_focused"sv, 2},
    {"plugin:window|is_fullscreen"sv, 2},
    {"plugin:window|is_maximizable"sv, 2},
    {"plugin:window|is_maximized"sv, 2},
    {"plugin:window|is_minimizable"sv, 2},
    {"plugin:window|is_minimized"sv, 2},
    {"plugin:window|is_resizable"sv, 2},
    {"plugin:window|is_visible"sv, 2},
    {"plugin:window|maximize"sv, 1},
    {"plugin:window|minimize"sv, 1},
    {"plugin:window|monitor_from_point"sv, 2},
    {"plugin:window|outer_position"sv, 2},
    {"plugin:window|outer_size"sv, 2},
    {"plugin:window|primary_monitor"sv, 2},
    {"plugin:window|scale_factor"sv, 2},
    {"plugin:window|theme"sv, 2},
    {"plugin:window|title"sv, 2},
}};

// Compiles the window label into the glob that every entry uses. A label that does not compile
// goes to rt::raise_fatal_error with window_glob_failure as the text and the compiler's own
// description as the detail.
app::LabelGlob window_glob(std::string_view window_label) {
  auto glob = app::compile_label_glob(window_label);
  if (!glob) rt::raise_fatal_error(window_glob_failure, glob.error().description);
  return std::move(*glob);
}

// Builds one entry: no scope, exactly one window pattern and the given origin rule. The glob is
// compiled afresh on every call, so no two entries share a compiled pattern.
app::CommandGrant grant_entry(app::OriginRule origin, std::string_view window_label) {
  app::CommandGrant entry;
  // No scope id, which fits the empty command_scopes table that build_command_grant_tables
  // returns.
  entry.scope_id = std::nullopt;
  entry.window_patterns.push_back(window_glob(window_label));
  entry.origin = std::move(origin);
  return entry;
}

// Appends one standard grant: the local entry, then the remote origins in their fixed order. Every
// entry compiles its own patterns.
void append_standard_grant(std::vector<app::CommandGrant>& entries,
                           std::span<const std::string_view> origin_hosts,
                           std::string_view window_label) {
  // With six hosts each copy spans seven entries: the first is the local one, and the next six are
  // the remote origins in origin_hosts order.
  entries.push_back(grant_entry(app::OriginLocal{}, window_label));
  for (std::string_view host : origin_hosts) {
    std::string text = "https://";
    text.append(host);
    text.append("/*");
    auto pattern = app::parse_origin_pattern(text);
    // A host that does not yield a valid origin pattern is fatal, reported with
    // origin_pattern_failure and the parser's description.
    if (!pattern) rt::raise_fatal_error(origin_pattern_failure, pattern.error().description);
    entries.push_back(grant_entry(app::OriginRemote{std::move(*pattern)}, window_label));
  }
}

}  // namespace

// Fills `allowed` row by row from allowed_commands. The keys of the table are all distinct, so
// every grant_table_insert adds a new key and its ignored result loses nothing.
app::CommandGrantTables build_command_grant_tables(std::span<const std::string_view> origin_hosts,
                                                   std::string_view window_label) {
  app::CommandGrantTables tables;
  // With the default six hosts this is 7, the size of one standard grant.
  const std::size_t entries_per_grant = 1 + origin_hosts.size();
  for (const AllowedCommand& command : allowed_commands) {
    std::vector<app::CommandGrant> entries;
    // Reserved to the exact final size, for example 7 × 2 = 14 for a window query, so the appends
    // never reallocate.
    entries.reserve(entries_per_grant * static_cast<std::size_t>(command.grants));
    // Each copy rebuilds and recompiles its patterns instead of copying the first copy. A key with
    // n copies and six hosts therefore compiles 7n window globs and 6n origin patterns.
    for (int grant = 0; grant < command.grants; ++grant)
      append_standard_grant(entries, origin_hosts, window_label);
    (void)app::grant_table_insert(tables.allowed, std::string(command.key), std::move(entries));
  }
  // The remaining tables are set empty explicitly, whatever the defaults of CommandGrantTables
  // are, and has_app_permissions is cleared.
  tables.denied = {};
  tables.command_scopes = {};
  tables.global_scopes = {};
  tables.has_app_permissions = false;
  return tables;
}

}  // namespace vex::context
