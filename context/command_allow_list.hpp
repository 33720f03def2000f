// The command allow-list compiled into the program: which bridge commands the hosted page may call,
// from which pages and in which window, resolved ahead of time and built in code.
#pragma once

#include <span>
#include <string_view>

#include "context/hosts.hpp"
#include "platform/app/command_authority.hpp"

namespace vex::context {

// The label of the one window, and the glob text of every entry's window pattern.
inline constexpr std::string_view main_window_label = "main";

// Fixed texts of the fatal reports when a pattern of the allow-list does not compile.
inline constexpr std::string_view origin_pattern_failure =
    "a remote origin of the command allow-list failed to parse";
inline constexpr std::string_view window_glob_failure =
    "a window pattern of the command allow-list failed to compile";

// The grant tables: `allowed` with its 93 keys, each holding one or more copies of the standard
// grant (a local entry, then one remote entry "https://" + host + "/*" per origin host, in order),
// every entry for the window `window_label`. The other tables are empty. A pattern or glob that
// does not compile is a fatal error (vex::rt::raise_fatal_error); the arguments exist so that tests
// can feed malformed constants.
app::CommandGrantTables build_command_grant_tables(
    std::span<const std::string_view> origin_hosts = remote_origin_hosts,
    std::string_view window_label = main_window_label);

}  // namespace vex::context
