// The shell service on the headless backend: which targets "open" hands to the default handler,
// and the child-process commands that are not available to the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/core_plugins.hpp"
#include "platform/app/plugins/shell.hpp"
#include "tests/app/events_test_app.hpp"

namespace vex::app {
namespace {

using testing::TestApp;
using testing::TestAppOptions;

TestAppOptions with_shell() {
  TestAppOptions options = testing::granting({"plugin:shell|open", "plugin:shell|execute", "plugin:shell|spawn",
                                               "plugin:shell|stdin_write", "plugin:shell|kill"});
  options.plugins.push_back(create_shell_plugin());
  return options;
}

std::string refusal(std::string_view target) {
  return "`" + std::string(target) + "` is not allowed to be opened: only http, https, mailto and tel links are";
}

struct OpenCase {
  const char* label;
  std::string target;
  std::optional<std::string> opened;  // what reaches the default handler; none: refused
};

class ShellOpenTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ShellOpenTest, OnlyWebMailAndTelephoneLinksReachTheDefaultHandler) {
  const auto& row = GetParam();
  auto checked = check_open_target(row.target);
  ASSERT_EQ(checked.has_value(), row.opened.has_value());

  TestApp test(with_shell());
  ASSERT_TRUE(test.built()) << test.build_error();
  auto answer = test.invoke("plugin:shell|open", {{"path", row.target}});
  if (row.opened) {
    ASSERT_TRUE(answer.has_value()) << answer.error().description;
    EXPECT_EQ(*answer, nullptr);
    EXPECT_EQ(test.backend().opened_uris(), (std::vector<std::string>{*row.opened}));
  } else {
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().description, refusal(row.target));
    EXPECT_TRUE(test.backend().opened_uris().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShellOpenTest,
    ::testing::Values(
        OpenCase{"https", "https://vexlora.com/help?q=1#a", "https://vexlora.com/help?q=1#a"},
        OpenCase{"http", "http://example.com", "http://example.com/"},
        OpenCase{"https_normalised", "HTTPS://Example.COM/a/../b", "https://example.com/b"},
        OpenCase{"mailto", "mailto:support@vexlora.com?subject=Hi", "mailto:support@vexlora.com?subject=Hi"},
        OpenCase{"tel", "tel:+1-555-0100", "tel:+1-555-0100"},
        OpenCase{"surrounding_spaces_dropped", "  https://vexlora.com/  ", "https://vexlora.com/"},
        OpenCase{"javascript", "javascript:alert(document.cookie)", std::nullopt},
        OpenCase{"file_url", "file:///etc/passwd", std::nullopt},
        OpenCase{"absolute_path", "/etc/passwd", std::nullopt},
        OpenCase{"relative_path", "docs/readme.txt", std::nullopt},
        OpenCase{"parent_path", "../secret", std::nullopt},
        OpenCase{"program_with_arguments", "xterm -e sh", std::nullopt},
        OpenCase{"empty", "", std::nullopt},
        OpenCase{"data_url", "data:text/html,<script>alert(1)</script>", std::nullopt},
        OpenCase{"ftp", "ftp://example.com/file", std::nullopt},
        OpenCase{"app_scheme", "harrowmint://open", std::nullopt},
        OpenCase{"about", "about:blank", std::nullopt},
        OpenCase{"windows_drive", "C:\\Windows\\system32\\calc.exe", std::nullopt},
        OpenCase{"https_without_host", "https://", std::nullopt},
        OpenCase{"scheme_relative", "//evil.example/x", std::nullopt}),
    [](const auto& row_info) { return std::string(row_info.param.label); });

TEST(ShellOpenTest, OpeningWithANamedProgramIsRefused) {
  TestApp test(with_shell());
  ASSERT_TRUE(test.built()) << test.build_error();
  auto named = test.invoke("plugin:shell|open", {{"path", "https://vexlora.com/"}, {"with", "firefox"}});
  ASSERT_FALSE(named.has_value());
  EXPECT_EQ(named.error().description,
            "invalid args `with` for command `open`: opening with a named program is not allowed: links open "
            "with the default handler");
  EXPECT_TRUE(test.backend().opened_uris().empty());

  auto null_with = test.invoke("plugin:shell|open", {{"path", "https://vexlora.com/"}, {"with", nullptr}});
  ASSERT_TRUE(null_with.has_value()) << null_with.error().description;
  EXPECT_EQ(test.backend().opened_uris(), (std::vector<std::string>{"https://vexlora.com/"}));
}

TEST(ShellOpenTest, MissingOrWrongTypedPathIsAClearError) {
  TestApp test(with_shell());
  ASSERT_TRUE(test.built()) << test.build_error();
  auto missing = test.invoke("plugin:shell|open");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().description, "invalid args `path` for command `open`: missing required key");
  auto number = test.invoke("plugin:shell|open", {{"path", 5}});
  ASSERT_FALSE(number.has_value());
  EXPECT_EQ(number.error().description, "invalid args `path` for command `open`: expected a string, found number");
  EXPECT_TRUE(test.backend().opened_uris().empty());
}

TEST(ShellOpenTest, AVeryLongRefusedTargetIsCutInTheMessage) {
  const std::string target = "javascript:" + std::string(10000, 'a');
  auto checked = check_open_target(target);
  ASSERT_FALSE(checked.has_value());
  EXPECT_LT(checked.error().description.size(), 300U);
  EXPECT_EQ(checked.error().description.rfind("`javascript:aaa", 0), 0U);
}

TEST(ShellChildProcessTest, ChildProcessCommandsAreNotAvailable) {
  TestApp test(with_shell());
  ASSERT_TRUE(test.built()) << test.build_error();
  const std::vector<std::pair<std::string, Json>> calls = {
      {"execute", {{"program", "sh"}, {"args", {"-c", "touch /tmp/x"}}}},
      {"spawn", {{"program", "sh"}, {"args", Json::array()}, {"onEvent", 1}}},
      {"stdin_write", {{"pid", 1}, {"buffer", "x"}}},
      {"kill", {{"pid", 1}}},
  };
  for (const auto& [command, args] : calls) {
    SCOPED_TRACE(command);
    auto answer = test.invoke("plugin:shell|" + command, args);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().description,
              "Command " + command + " refused: child processes are not available to the page");
  }
  EXPECT_TRUE(test.backend().opened_uris().empty());
}

}  // namespace
}  // namespace vex::app
