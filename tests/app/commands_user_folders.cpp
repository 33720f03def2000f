// The tests of this binary run with private XDG folders and a private home, with a user-dirs file
// that names some of the user's well-known folders and leaves the others out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/commands_test_app.hpp"

namespace vex::app::commands_testing {

namespace {

std::filesystem::path root;

class PrivateUserFolders : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vexlora-app-tests-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    // Set before anything asks GLib for these folders (it keeps the first answer).
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    ::unsetenv("XDG_BIN_HOME");
    std::filesystem::create_directories(root / "config");
    std::filesystem::create_directories(root / "home");
    // Documents, downloads and music are named; pictures, videos, the public share and the
    // templates are not.
    std::ofstream dirs(root / "config" / "user-dirs.dirs");
    dirs << "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"
            "XDG_DOWNLOAD_DIR=\""
         << (root / "elsewhere" / "Downloads").string()
         << "\"\n"
            "XDG_MUSIC_DIR=\"$HOME/Music\"\n";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

[[maybe_unused]] const auto* const registered =
    ::testing::AddGlobalTestEnvironment(new PrivateUserFolders);

}  // namespace

std::filesystem::path user_folders_root() { return root; }

}  // namespace vex::app::commands_testing
