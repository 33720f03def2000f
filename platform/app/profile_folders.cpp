#include "platform/app/profile_folders.hpp"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vex::app {

namespace {

// The variable's value when it is an absolute path, otherwise `fallback` under the home folder.
std::filesystem::path base_folder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return std::filesystem::path(value);
  return std::filesystem::path(g_get_home_dir()) / fallback;
}

std::string describe(const std::filesystem::path& folder, std::string_view role, int error) {
  std::string text = "the ";
  text += role;
  text += ' ';
  text += folder.string();
  text += " cannot be written: ";
  text += std::generic_category().message(error);
  return text;
}

}  // namespace

std::filesystem::path user_data_home() { return base_folder("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path user_cache_home() { return base_folder("XDG_CACHE_HOME", ".cache"); }

void forget_relative_base_folders() {
  for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '/') ::unsetenv(variable);
  }
}

web::Result<void> prepare_writable_folder(const std::filesystem::path& folder,
                                          std::string_view role) {
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made)
    return web::make_error("cannot create folder " + folder.string() + ": " + made.message());

  // One byte, so that a file system with room for a name but none for data says so too.
  std::string probe = (folder / ".write-check-XXXXXX").string();
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return web::make_error(describe(folder, role, errno));
  int failure = 0;
  const char byte = '\n';
  ssize_t written = 0;
  do {
    written = ::write(fd, &byte, 1);
  } while (written < 0 && errno == EINTR);
  if (written < 0) failure = errno;
  if (written == 0) failure = ENOSPC;
  // Some file systems report a failed write only when the file is closed.
  if (::close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
  ::unlink(probe.c_str());
  if (failure != 0) return web::make_error(describe(folder, role, failure));
  return {};
}

}  // namespace vex::app
