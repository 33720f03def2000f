// The path family through the bridge: POSIX path texts, the user's and the application's folders,
// and argument checking.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "tests/app/commands_test_app.hpp"

namespace vex::app {
namespace {

using commands_testing::CommandsApp;
using commands_testing::user_folders_root;

// One application for the whole table: the path commands keep no state.
CommandsApp& shared_app() {
  // Created once and never deleted, so it lives until the process exits and no destructor runs
  // during static teardown.
  static CommandsApp* app = new CommandsApp();
  return *app;
}

// One path command call and what it must answer.
struct PathCase {
  const char* name;
  const char* command;
  Json args;
  std::optional<Json> answer;   // none: an error
  std::string error_part = {};  // a part of the error text
};

class PathCommandTest : public ::testing::TestWithParam<PathCase> {};

// Runs one row: a value must equal the expected answer, and an error must contain error_part.
TEST_P(PathCommandTest, AnswersLikeThePosixPathModule) {
  const PathCase& row = GetParam();
  auto answer = shared_app().call("path", row.command, row.args);
  if (row.answer) {
    // On an unexpected failure, prints the error description.
    ASSERT_TRUE(answer.has_value()) << answer.error().description;
    EXPECT_EQ(*answer, *row.answer);
  } else {
    // On an unexpected success, prints the answer it gave.
    ASSERT_FALSE(answer.has_value()) << answer->dump();
    EXPECT_NE(answer.error().description.find(row.error_part), std::string::npos)
        << answer.error().description;
  }
}

// Worked cases: "/a//b/./c/.." folds the double slash, drops ".", and cancels "c/..", giving
// "/a/b". In "../a/../../b", the leading ".." is kept, "a/.." cancels, and a second ".." is added,
// giving "../../b". Joining "a", "/b", "../c" gives "a/b/../c", which normalises to "a/c". resolve
// restarts at the last absolute part. extname answers without the dot and fails for dotfiles.
// resolve_directory refuses numbers 0 and 24, and refuses negative or text numbers as not whole
// numbers.
INSTANTIATE_TEST_SUITE_P(
    Table, PathCommandTest,
    ::testing::Values(
        PathCase{"normalize_folds_dots_and_separators",
                 "normalize",
                 {{"path", "/a//b/./c/.."}},
                 Json("/a/b")},
        PathCase{
            "normalize_keeps_trailing_separator", "normalize", {{"path", "a/b/"}}, Json("a/b/")},
        PathCase{"normalize_empty_is_dot", "normalize", {{"path", ""}}, Json(".")},
        PathCase{"normalize_relative_keeps_leading_parent",
                 "normalize",
                 {{"path", "../a/../../b"}},
                 Json("../../b")},
        PathCase{"normalize_root_parent_is_root", "normalize", {{"path", "/../a"}}, Json("/a")},
        PathCase{"normalize_all_gone_is_dot", "normalize", {{"path", "a/.."}}, Json(".")},
        PathCase{"normalize_root", "normalize", {{"path", "//"}}, Json("/")},
        PathCase{"join_skips_empty_parts", "join", {{"paths", {"a", "", "b"}}}, Json("a/b")},
        PathCase{"join_keeps_absolute_parts_inside",
                 "join",
                 {{"paths", {"a", "/b", "../c"}}},
                 Json("a/c")},
        PathCase{
            "join_from_root", "join", {{"paths", {"/", "etc", "x.conf"}}}, Json("/etc/x.conf")},
        PathCase{"join_nothing_is_dot", "join", {{"paths", Json::array()}}, Json(".")},
        PathCase{"resolve_from_last_absolute",
                 "resolve",
                 {{"paths", {"a", "/b", "c/./d/.."}}},
                 Json("/b/c")},
        PathCase{"resolve_root_parent", "resolve", {{"paths", {"/..", ".."}}}, Json("/")},
        PathCase{"dirname_of_file", "dirname", {{"path", "/a/b/c.txt"}}, Json("/a/b")},
        PathCase{"dirname_ignores_trailing_separator", "dirname", {{"path", "/a/b/"}}, Json("/a")},
        PathCase{"dirname_of_name_is_dot", "dirname", {{"path", "c.txt"}}, Json(".")},
        PathCase{"dirname_of_root_is_root", "dirname", {{"path", "/"}}, Json("/")},
        PathCase{"dirname_of_top_level", "dirname", {{"path", "/a"}}, Json("/")},
        PathCase{"basename_of_file", "basename", {{"path", "/a/b/c.tar.gz"}}, Json("c.tar.gz")},
        PathCase{"basename_strips_ext",
                 "basename",
                 {{"path", "/a/c.html"}, {"ext", ".html"}},
                 Json("c")},
        PathCase{"basename_keeps_name_equal_to_ext",
                 "basename",
                 {{"path", "/a/.html"}, {"ext", ".html"}},
                 Json(".html")},
        PathCase{"basename_other_ext_kept",
                 "basename",
                 {{"path", "c.txt"}, {"ext", ".md"}},
                 Json("c.txt")},
        PathCase{"basename_null_ext", "basename", {{"path", "a/b/"}, {"ext", nullptr}}, Json("b")},
        PathCase{"basename_of_root_fails",
                 "basename",
                 {{"path", "/"}},
                 std::nullopt,
                 "has no last component"},
        PathCase{"extname_without_dot", "extname", {{"path", "/a/b.tar.gz"}}, Json("gz")},
        PathCase{"extname_dotfile_fails",
                 "extname",
                 {{"path", "/home/u/.bashrc"}},
                 std::nullopt,
                 "has no extension"},
        PathCase{"extname_none_fails",
                 "extname",
                 {{"path", "README"}},
                 std::nullopt,
                 "has no extension"},
        PathCase{"extname_trailing_dot_fails",
                 "extname",
                 {{"path", "a."}},
                 std::nullopt,
                 "has no extension"},
        PathCase{"extname_dot_in_folder_only",
                 "extname",
                 {{"path", "a.d/b"}},
                 std::nullopt,
                 "has no extension"},
        PathCase{"is_absolute_yes", "is_absolute", {{"path", "/x"}}, Json(true)},
        PathCase{"is_absolute_no", "is_absolute", {{"path", "x/y"}}, Json(false)},
        PathCase{"is_absolute_empty", "is_absolute", {{"path", ""}}, Json(false)},
        // Argument checking.
        PathCase{"normalize_missing_path", "normalize", Json::object(), std::nullopt,
                 "invalid args `path` for command `normalize`: missing required key"},
        PathCase{"dirname_path_number",
                 "dirname",
                 {{"path", 3}},
                 std::nullopt,
                 "invalid args `path` for command `dirname`: expected a string, found number"},
        PathCase{
            "join_paths_not_array",
            "join",
            {{"paths", "a/b"}},
            std::nullopt,
            "invalid args `paths` for command `join`: expected an array of strings, found string"},
        PathCase{"join_paths_element_not_string",
                 "join",
                 {{"paths", {"a", 1}}},
                 std::nullopt,
                 "element 1 is not a string but number"},
        PathCase{"resolve_missing_paths", "resolve", Json::object(), std::nullopt,
                 "`paths` for command `resolve`"},
        PathCase{
            "basename_ext_number",
            "basename",
            {{"path", "a"}, {"ext", 1}},
            std::nullopt,
            "invalid args `ext` for command `basename`: expected a string or null, found number"},
        PathCase{"is_absolute_null",
                 "is_absolute",
                 {{"path", nullptr}},
                 std::nullopt,
                 "expected a string, found null"},
        PathCase{"resolve_directory_missing", "resolve_directory", Json::object(), std::nullopt,
                 "invalid args `directory` for command `resolve_directory`: missing required key"},
        PathCase{"resolve_directory_zero",
                 "resolve_directory",
                 {{"directory", 0}},
                 std::nullopt,
                 "unknown folder number 0"},
        PathCase{"resolve_directory_past_end",
                 "resolve_directory",
                 {{"directory", 24}},
                 std::nullopt,
                 "unknown folder number 24"},
        PathCase{"resolve_directory_text",
                 "resolve_directory",
                 {{"directory", "Home"}},
                 std::nullopt,
                 "expected a whole number"},
        PathCase{"resolve_directory_negative",
                 "resolve_directory",
                 {{"directory", -1}},
                 std::nullopt,
                 "expected a whole number"},
        PathCase{"resolve_directory_path_number",
                 "resolve_directory",
                 {{"directory", 21}, {"path", 5}},
                 std::nullopt,
                 "invalid args `path` for command `resolve_directory`"}),
    [](const auto& row) { return std::string(row.param.name); });

// resolve starts from the working folder: "x" then "y/.." gives cwd/x, and an empty list gives cwd
// itself.
TEST(PathCommandTest, ResolveStartsFromTheWorkingFolder) {
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(shared_app().value("path", "resolve", {{"paths", {"x", "y/.."}}}), Json(cwd + "/x"));
  EXPECT_EQ(shared_app().value("path", "resolve", {{"paths", Json::array()}}), Json(cwd));
}

// The folder numbers of the page API, with what this test's private settings make of them.
struct FolderCase {
  const char* name;
  // The number the page uses for the folder.
  int number;
  std::optional<std::string>
      below_root;  // the folder, relative to the private root; none: undefined
};

// A parameterised test over the FolderCase table below.
class ResolveDirectoryTest : public ::testing::TestWithParam<FolderCase> {};

// A row without below_root must fail with "not defined for this user"; every other row must give
// the private root joined with below_root.
TEST_P(ResolveDirectoryTest, FollowsTheUsersSettingsAndTheIdentifier) {
  const FolderCase& row = GetParam();
  auto answer = shared_app().call("path", "resolve_directory", {{"directory", row.number}});
  if (!row.below_root) {
    ASSERT_FALSE(answer.has_value()) << answer->dump();
    EXPECT_NE(answer.error().description.find("folder is not defined for this user"),
              std::string::npos);
    return;
  }
  ASSERT_TRUE(answer.has_value()) << answer.error().description;
  EXPECT_EQ(*answer, Json((user_folders_root() / *row.below_root).string()));
}

// Covers numbers 1 to 23 except 11 and 12, which are tested separately. Document and Download
// follow custom settings, and Download lies outside home. Picture, Public, Video and Template are
// undefined. LocalData matches Data. The app folders append the identifier, and AppLog adds "logs"
// under AppData.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveDirectoryTest,
    ::testing::Values(
        FolderCase{"Audio", 1, "home/Music"}, FolderCase{"Cache", 2, "cache"},
        FolderCase{"Config", 3, "config"}, FolderCase{"Data", 4, "data"},
        FolderCase{"LocalData", 5, "data"}, FolderCase{"Document", 6, "home/Papers"},
        FolderCase{"Download", 7, "elsewhere/Downloads"}, FolderCase{"Picture", 8, std::nullopt},
        FolderCase{"Public", 9, std::nullopt}, FolderCase{"Video", 10, std::nullopt},
        FolderCase{"AppConfig", 13, "config/com.vexlora.commands-tests"},
        FolderCase{"AppData", 14, "data/com.vexlora.commands-tests"},
        FolderCase{"AppLocalData", 15, "data/com.vexlora.commands-tests"},
        FolderCase{"AppCache", 16, "cache/com.vexlora.commands-tests"},
        FolderCase{"AppLog", 17, "data/com.vexlora.commands-tests/logs"},
        FolderCase{"Desktop", 18, "home/Desk"}, FolderCase{"Executable", 19, "home/.local/bin"},
        FolderCase{"Font", 20, "data/fonts"}, FolderCase{"Home", 21, "home"},
        FolderCase{"Runtime", 22, "runtime"}, FolderCase{"Template", 23, std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

// Folder 11 is the folder of the running executable. The buffer is zeroed and readlink is limited
// to one byte less than its size, so the path stays terminated.
TEST(ResolveDirectoryTest, ResourceAndTempFolders) {
  char executable[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", executable, sizeof executable - 1), 0);
  EXPECT_EQ(shared_app().value("path", "resolve_directory", {{"directory", 11}}),
            Json(std::filesystem::path(executable).parent_path().string()));
  const char* tmp = std::getenv("TMPDIR");
  // Folder 12 is TMPDIR when it is set and not empty, otherwise /tmp.
  EXPECT_EQ(shared_app().value("path", "resolve_directory", {{"directory", 12}}),
            Json(tmp != nullptr && *tmp != '\0' ? std::string(tmp) : std::string("/tmp")));
}

// The given path is joined and normalised: "a/../b/" gives "/b/" with its trailing separator,
// while a null or empty path gives the folder itself.
TEST(ResolveDirectoryTest, JoinsTheGivenPath) {
  const std::string app_data = (user_folders_root() / "data/com.vexlora.commands-tests").string();
  EXPECT_EQ(shared_app().value("path", "resolve_directory",
                               {{"directory", 14}, {"path", "db/main.sqlite"}}),
            Json(app_data + "/db/main.sqlite"));
  EXPECT_EQ(
      shared_app().value("path", "resolve_directory", {{"directory", 14}, {"path", "a/../b/"}}),
      Json(app_data + "/b/"));
  EXPECT_EQ(shared_app().value("path", "resolve_directory", {{"directory", 14}, {"path", nullptr}}),
            Json(app_data));
  EXPECT_EQ(shared_app().value("path", "resolve_directory", {{"directory", 14}, {"path", ""}}),
            Json(app_data));
}

// A relative XDG_DATA_HOME or XDG_CACHE_HOME is no setting at all (the XDG base-directory rules):
// the folders are the defaults under the home folder, whatever folder the program runs in. The
// web view's profile is made in the same place (profile_folders.hpp).
struct RelativeSettingCase {
  // The case name, also used as the test's name.
  const char* name;
  const char* variable;
  const char* value;
  int number;
  const char* below_root;
};

// Sets an environment variable for one scope, then restores its earlier value, or unsets it if it
// had none.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string before setenv, which may overwrite the storage getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Not copyable, so the variable is restored only once.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Keeps the pointer rather than a copy, so the name must outlive the object; here it points at
  // string literals in the table.
  const char* name_;
  std::optional<std::string> old_;
};

// Lets googletest print a parameter as just its name.
void PrintTo(const RelativeSettingCase& row, std::ostream* out) { *out << row.name; }

class RelativeBaseFolderTest : public ::testing::TestWithParam<RelativeSettingCase> {};

// The variable is changed only for this one call, then put back.
TEST_P(RelativeBaseFolderTest, FallsBackToTheDefaultUnderHome) {
  const RelativeSettingCase& row = GetParam();
  ScopedVariable setting(row.variable, row.value);
  auto answer = shared_app().call("path", "resolve_directory", {{"directory", row.number}});
  ASSERT_TRUE(answer.has_value()) << answer.error().description;
  EXPECT_EQ(*answer, Json((user_folders_root() / row.below_root).string()));
}

// "data", "./data", "~/data" (the tilde is not expanded) and the empty string all fall back to
// home/.local/share; "../cache" and "cache" fall back to home/.cache.
INSTANTIATE_TEST_SUITE_P(
    Table, RelativeBaseFolderTest,
    ::testing::Values(
        RelativeSettingCase{"DataBareName", "XDG_DATA_HOME", "data", 4, "home/.local/share"},
        RelativeSettingCase{"AppDataDotSlash", "XDG_DATA_HOME", "./data", 14,
                            "home/.local/share/com.vexlora.commands-tests"},
        RelativeSettingCase{"AppLogTilde", "XDG_DATA_HOME", "~/data", 17,
                            "home/.local/share/com.vexlora.commands-tests/logs"},
        RelativeSettingCase{"FontEmpty", "XDG_DATA_HOME", "", 20, "home/.local/share/fonts"},
        RelativeSettingCase{"CacheParent", "XDG_CACHE_HOME", "../cache", 2, "home/.cache"},
        RelativeSettingCase{"AppCacheBareName", "XDG_CACHE_HOME", "cache", 16,
                            "home/.cache/com.vexlora.commands-tests"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vex::app
