// The path family: the user's and the application's well-known folders, and operations on path
// texts with POSIX rules (posix_path.hpp). All commands run on a task thread.
//
//   resolve_directory {directory: number, path?: string|null} -> the folder, joined with `path`
//   resolve     {paths: [string]} -> an absolute, normalised path (from the working folder)
//   normalize   {path}            -> the path with ".", ".." and repeated separators folded
//   join        {paths: [string]} -> the parts joined with "/", normalised
//   dirname     {path}            -> the path without its last component
//   extname     {path}            -> the extension without its dot; an error when there is none
//   basename    {path, ext?}      -> the last component, without `ext` when it ends with it; an
//                                    error when the path has no last component
//   is_absolute {path}            -> whether the path begins with "/"
//
// The folder numbers are the ones the page API sends (its BaseDirectory enumeration). On this
// desktop the user's folders come from the XDG base-directory and user-dirs settings (GLib reads
// both; the data and cache folders are worked out as for the web view's profile, with a relative
// setting ignored: profile_folders.hpp), and the application's own folders are those folders
// joined with the application identifier; the log folder is "logs" inside the application's data
// folder. A folder that the user's settings do not define is an error, never a guess.
#include <glib.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/app/app.hpp"
#include "platform/app/core_plugins.hpp"
#include "platform/app/plugins/command_args.hpp"
#include "platform/app/posix_path.hpp"
#include "platform/app/profile_folders.hpp"

namespace vex::app {

namespace {

namespace args = command_args;

enum class BaseDirectory : std::uint8_t {
  audio = 1,
  cache,
  config,
  data,
  local_data,
  document,
  download,
  picture,
  public_share,
  video,
  resource,
  temp,
  app_config,
  app_data,
  app_local_data,
  app_cache,
  app_log,
  desktop,
  executable,
  font,
  home,
  runtime,
  template_
};
constexpr std::uint32_t last_base_directory = 23;

std::optional<std::string> text_of(const char* value) {
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> special(GUserDirectory which) {
  return text_of(g_get_user_special_dir(which));
}

// The folder of the running program: where an unpackaged build keeps its resources.
std::optional<std::string> executable_folder() {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return executable.parent_path().string();
}

// $XDG_BIN_HOME, or "~/.local/bin" as the base-directory settings define it.
std::optional<std::string> user_executable_folder() {
  if (auto bin_home = text_of(g_getenv("XDG_BIN_HOME"));
      bin_home && posix_path::is_absolute(*bin_home)) {
    return bin_home;
  }
  return posix_path::join({g_get_home_dir(), ".local/bin"});
}

// $XDG_RUNTIME_DIR only: GLib's fallback to the cache folder is not a runtime folder.
std::optional<std::string> runtime_folder() {
  auto folder = text_of(g_getenv("XDG_RUNTIME_DIR"));
  if (folder && posix_path::is_absolute(*folder)) return folder;
  return std::nullopt;
}

std::optional<std::string> base_directory(BaseDirectory directory, const std::string& identifier) {
  auto app_folder = [&](const std::string& base) { return posix_path::join({base, identifier}); };
  switch (directory) {
    case BaseDirectory::audio:
      return special(G_USER_DIRECTORY_MUSIC);
    case BaseDirectory::cache:
      return user_cache_home().string();
    case BaseDirectory::config:
      return text_of(g_get_user_config_dir());
    case BaseDirectory::data:
      return user_data_home().string();
    case BaseDirectory::local_data:
      return user_data_home().string();
    case BaseDirectory::document:
      return special(G_USER_DIRECTORY_DOCUMENTS);
    case BaseDirectory::download:
      return special(G_USER_DIRECTORY_DOWNLOAD);
    case BaseDirectory::picture:
      return special(G_USER_DIRECTORY_PICTURES);
    case BaseDirectory::public_share:
      return special(G_USER_DIRECTORY_PUBLIC_SHARE);
    case BaseDirectory::video:
      return special(G_USER_DIRECTORY_VIDEOS);
    case BaseDirectory::resource:
      return executable_folder();
    case BaseDirectory::temp:
      return text_of(g_get_tmp_dir());
    case BaseDirectory::app_config:
      return app_folder(g_get_user_config_dir());
    case BaseDirectory::app_data:
      return app_folder(user_data_home().string());
    case BaseDirectory::app_local_data:
      return app_folder(user_data_home().string());
    case BaseDirectory::app_cache:
      return app_folder(user_cache_home().string());
    case BaseDirectory::app_log:
      return posix_path::join({user_data_home().string(), identifier, "logs"});
    case BaseDirectory::desktop:
      return special(G_USER_DIRECTORY_DESKTOP);
    case BaseDirectory::executable:
      return user_executable_folder();
    case BaseDirectory::font:
      return posix_path::join({user_data_home().string(), "fonts"});
    case BaseDirectory::home:
      return text_of(g_get_home_dir());
    case BaseDirectory::runtime:
      return runtime_folder();
    case BaseDirectory::template_:
      return special(G_USER_DIRECTORY_TEMPLATES);
  }
  return std::nullopt;
}

constexpr std::array<std::string_view, last_base_directory + 1> base_directory_names{
    "",         "Audio",  "Cache",   "Config",     "Data", "LocalData", "Document", "Download",
    "Picture",  "Public", "Video",   "Resource",   "Temp", "AppConfig", "AppData",  "AppLocalData",
    "AppCache", "AppLog", "Desktop", "Executable", "Font", "Home",      "Runtime",  "Template"};

web::Result<Json> resolve_directory(const Invoke& invoke) {
  auto number = args::required_u32(invoke, "directory");
  if (!number) return std::move(number).error();
  if (*number < 1 || *number > last_base_directory) {
    return args::invalid(invoke, "directory",
                         "unknown folder number " + std::to_string(*number) + " (1 to " +
                             std::to_string(last_base_directory) + ")");
  }
  auto path = args::optional_string(invoke, "path");
  if (!path) return std::move(path).error();
  const auto directory = static_cast<BaseDirectory>(*number);
  auto folder = base_directory(directory, invoke.app.context().configuration.identifier);
  if (!folder) {
    return web::make_error("the " + std::string(base_directory_names[*number]) +
                           " folder is not defined for this user");
  }
  if (!path->has_value() || (*path)->empty()) return Json(*folder);
  return Json(posix_path::join({*folder, **path}));
}

web::Result<Json> resolve(const Invoke& invoke) {
  auto paths = args::required_string_list(invoke, "paths");
  if (!paths) return std::move(paths).error();
  std::error_code error;
  auto cwd = std::filesystem::current_path(error);
  if (error) return web::make_error("cannot read the working folder: " + error.message());
  return Json(posix_path::resolve(cwd.string(), *paths));
}

web::Result<Json> normalize(const Invoke& invoke) {
  auto path = args::required_string(invoke, "path");
  if (!path) return std::move(path).error();
  return Json(posix_path::normalize(*path));
}

web::Result<Json> join(const Invoke& invoke) {
  auto paths = args::required_string_list(invoke, "paths");
  if (!paths) return std::move(paths).error();
  return Json(posix_path::join(*paths));
}

web::Result<Json> dirname(const Invoke& invoke) {
  auto path = args::required_string(invoke, "path");
  if (!path) return std::move(path).error();
  return Json(posix_path::dirname(*path));
}

web::Result<Json> extname(const Invoke& invoke) {
  auto path = args::required_string(invoke, "path");
  if (!path) return std::move(path).error();
  auto extension = posix_path::extension(*path);
  if (!extension) return web::make_error("path `" + *path + "` has no extension");
  return Json(*extension);
}

web::Result<Json> basename(const Invoke& invoke) {
  auto path = args::required_string(invoke, "path");
  if (!path) return std::move(path).error();
  auto ext = args::optional_string(invoke, "ext");
  if (!ext) return std::move(ext).error();
  auto name = posix_path::basename(*path, ext->value_or(""));
  if (!name) return web::make_error("path `" + *path + "` has no last component");
  return Json(*name);
}

web::Result<Json> is_absolute(const Invoke& invoke) {
  auto path = args::required_string(invoke, "path");
  if (!path) return std::move(path).error();
  return Json(posix_path::is_absolute(*path));
}

}  // namespace

Plugin create_path_plugin() {
  PluginBuilder builder = new_plugin_builder("path");
  add_plugin_command(builder, "resolve_directory", Command{resolve_directory, CommandThread::task});
  add_plugin_command(builder, "resolve", Command{resolve, CommandThread::task});
  add_plugin_command(builder, "normalize", Command{normalize, CommandThread::task});
  add_plugin_command(builder, "join", Command{join, CommandThread::task});
  add_plugin_command(builder, "dirname", Command{dirname, CommandThread::task});
  add_plugin_command(builder, "extname", Command{extname, CommandThread::task});
  add_plugin_command(builder, "basename", Command{basename, CommandThread::task});
  add_plugin_command(builder, "is_absolute", Command{is_absolute, CommandThread::task});
  return std::move(*build_plugin(std::move(builder)));
}

}  // namespace vex::app
