// Where a web view's profile lives, and the check that it can be used.
//
// The user's base folders follow the XDG base-directory rules: $XDG_DATA_HOME and $XDG_CACHE_HOME
// when they hold an absolute path, otherwise ~/.local/share and ~/.cache. A relative path in either
// variable is invalid and ignored, so the profile never depends on the folder the program was
// started from. (GLib's g_get_user_data_dir and g_get_user_cache_dir take such a path as it
// stands, which is why these are worked out here.)
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/web/result.hpp"

namespace vex::app {

[[nodiscard]] std::filesystem::path user_data_home();
[[nodiscard]] std::filesystem::path user_cache_home();

// Unsets $XDG_DATA_HOME and $XDG_CACHE_HOME where they hold a relative path, so that the libraries
// a backend starts (GLib, GTK, fontconfig, Mesa) and the processes it spawns (the engine's, which
// inherit the environment) ignore them as well, instead of writing below the working folder.
// Changes the environment: call only while the process runs one thread.
void forget_relative_base_folders();

// Makes `folder` with any missing parent, then creates, writes and removes a small file in it, so
// that a folder the engine could not store anything in (read-only, another owner's, on a full file
// system) is refused before a page is shown rather than losing the page's data silently. `role`
// names the folder in the error ("profile folder", "cache folder").
[[nodiscard]] web::Result<void> prepare_writable_folder(const std::filesystem::path& folder,
                                                        std::string_view role);

}  // namespace vex::app
