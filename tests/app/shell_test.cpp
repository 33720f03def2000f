// The shell service on the headless backend: which targets "open" hands to the default handler,
// and the child-process commands that are not available to the page.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/app/core_plugins.hpp"
#include "platform/app/plugins/shell.hpp"
#include "tests/app/events_test_app.hpp"

namespace vex::app {
namespace {

using testing::TestApp;
using testing::TestAppOptions;

// with_shell grants the page all five shell commands and adds the shell plugin, so every refusal
// these tests see comes from the plugin itself rather than from the permission check.
TestAppOptions with_shell() {
  TestAppOptions options =
      testing::granting({"plugin:shell|open", "plugin:shell|execute", "plugin:shell|spawn",
                         "plugin:shell|stdin_write", "plugin:shell|kill"});
  options.plugins.push_back(create_shell_plugin());
  return options;
}

// refusal rebuilds the exact message the open command gives for a target outside the allowed
// schemes, with the target quoted in backticks exactly as the row gives it.
std::string refusal(std::string_view target) {
  return "`" + std::string(target) +
         "` is not allowed to be opened: only http, https, mailto and tel links are";
}

// One row of the open table; the label becomes the generated test's name, and the target is passed
// unchanged as the `path` argument.
struct OpenCase {
  const char* label;
  std::string target;
  std::optional<std::string> opened;  // what reaches the default handler; none: refused
};

class ShellOpenTest : public ::testing::TestWithParam<OpenCase> {};

// Each row is checked twice. check_open_target on its own must agree on accept or refuse, and the
// full invoke through a fresh app must either hand exactly the expected string to the backend
// once, answering null, or refuse with the standard message and open nothing.
TEST_P(ShellOpenTest, OnlyWebMailAndTelephoneLinksReachTheDefaultHandler) {
  const auto& row = GetParam();
  auto checked = check_open_target(row.target);
  // Only acceptance is compared here; the text of a refusal and the opened form are checked
  // through the invoke below.
  ASSERT_EQ(checked.has_value(), row.opened.has_value());

  // A new app for each row keeps the backend's opened_uris from carrying entries over between
  // rows.
  TestApp test(with_shell());
  ASSERT_TRUE(test.built()) << test.build_error();
  auto answer = test.invoke("plugin:shell|open", {{"path", row.target}});
  if (row.opened) {
    ASSERT_TRUE(answer.has_value()) << answer.error().description;
    EXPECT_EQ(*answer, nullptr);
    // The recorded URI is the normalised form, not the input. For the http row a trailing slash is
    // added, and for https_normalised the scheme and host are lowercased and "a/.." is removed,
    // giving "/b".
    EXPECT_EQ(test.backend().opened_uris(), (std::vector<std::string>{*row.opened}));
  } else {
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().description, refusal(row.target));
    EXPECT_TRUE(test.backend().opened_uris().empty());
  }
}

// The lambda names each instantiated test after its row's label, so labels must be unique and
// usable as test names.
INSTANTIATE_TEST_SUITE_P(
    Table, ShellOpenTest,
    ::testing::Values(
        OpenCase{"https", "https://vexlora.com/help?q=1#a", "https://vexlora.com/help?q=1#a"},
        OpenCase{"http", "http://example.com", "http://example.com/"},
        OpenCase{"https_normalised", "HTTPS://Example.COM/a/../b", "https://example.com/b"},
        OpenCase{"mailto", "mailto:support@vexlora.com?subject=Hi",
                 "mailto:support@vexlora.com?subject=Hi"},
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

// Mail links open, but none that names a file for the mail client to attach.
struct MailtoCase {
  const char* label;
  std::string target;
  std::optional<std::string> opened;  // what reaches the default handler
  // Defaults to empty, so rows that open need not give it; for refused rows it holds the field
  // name as written in the link.
  std::string field = {};             // otherwise: the field the refusal names
};

class MailtoOpenTest : public ::testing::TestWithParam<MailtoCase> {};

// The refusal quotes the whole target and then the offending field name as it appears in the link,
// in its original case and percent encoding. "attach" in the address or inside a value is not a
// field name, and such links open.
TEST_P(MailtoOpenTest, MailtoLinksNamingAnAttachmentAreRefused) {
  const auto& row = GetParam();
  TestApp test(with_shell());
  ASSERT_TRUE(test.built()) << test.build_error();
  auto answer = test.invoke("plugin:shell|open", {{"path", row.target}});
  if (row.opened) {
    ASSERT_TRUE(answer.has_value()) << answer.error().description;
    EXPECT_EQ(test.backend().opened_uris(), (std::vector<std::string>{*row.opened}));
  } else {
    ASSERT_FALSE(answer.has_value()) << "opened " << row.target;
    EXPECT_EQ(answer.error().description,
              "`" + row.target +
                  "` is not allowed to be opened: a mailto link may not name a file to "
                  "attach (`" +
                  row.field + "`)");
    EXPECT_TRUE(test.backend().opened_uris().empty());
  }
}

// The rows expect the attachment check to match field names regardless of case. It applies after
// percent escapes are decoded, even when encoded twice. It also covers fields with no value,
// fields after a semicolon, fields in the fragment, and names that only contain "attach", such as
// attachments and X-Attach.
INSTANTIATE_TEST_SUITE_P(
    Table, MailtoOpenTest,
    ::testing::Values(
        MailtoCase{"plain_fields",
                   "mailto:a@example.com?cc=b@example.com&subject=Hello%20there&body=Line%0Atwo",
                   "mailto:a@example.com?cc=b@example.com&subject=Hello%20there&body=Line%0Atwo"},
        MailtoCase{"to_field", "mailto:?to=a@example.com&bcc=c@example.com",
                   "mailto:?to=a@example.com&bcc=c@example.com"},
        MailtoCase{"attach_in_the_address", "mailto:attach@example.com",
                   "mailto:attach@example.com"},
        MailtoCase{"attach_in_a_value", "mailto:a@example.com?subject=attach%20this",
                   "mailto:a@example.com?subject=attach%20this"},
        MailtoCase{"attach", "mailto:someone@example.com?attach=/etc/passwd", std::nullopt,
                   "attach"},
        MailtoCase{"attach_file_url", "mailto:someone@example.com?attach=file:///etc/passwd",
                   std::nullopt, "attach"},
        MailtoCase{"attachment", "mailto:someone@example.com?attachment=~/.ssh/id_rsa",
                   std::nullopt, "attachment"},
        MailtoCase{"after_other_fields",
                   "mailto:a@example.com?subject=x&body=y&Attachment=/etc/shadow", std::nullopt,
                   "Attachment"},
        MailtoCase{"upper_case", "mailto:a@example.com?ATTACH=/etc/passwd", std::nullopt, "ATTACH"},
        MailtoCase{"percent_encoded", "mailto:a@example.com?%61ttach=/etc/passwd", std::nullopt,
                   "%61ttach"},
        MailtoCase{"percent_encoded_twice", "mailto:a@example.com?%2561ttach=/etc/passwd",
                   std::nullopt, "%2561ttach"},
        MailtoCase{"without_value", "mailto:a@example.com?attach", std::nullopt, "attach"},
        MailtoCase{"after_a_semicolon", "mailto:a@example.com?subject=x;attach=/etc/passwd",
                   std::nullopt, "attach"},
        MailtoCase{"in_the_fragment", "mailto:a@example.com#?attach=/etc/passwd", std::nullopt,
                   "attach"},
        MailtoCase{"attachments", "mailto:a@example.com?attachments=/etc/passwd", std::nullopt,
                   "attachments"},
        MailtoCase{"x_attach", "mailto:a@example.com?X-Attach=/etc/passwd", std::nullopt,
                   "X-Attach"}),
    [](const auto& row_info) { return std::string(row_info.param.label); });

// A non-null `with` is refused as an invalid argument before anything is opened. An explicit null
// is treated like an absent `with`, and the link then opens with the default handler.
TEST(ShellOpenTest, OpeningWithANamedProgramIsRefused) {
  TestApp test(with_shell());
  ASSERT_TRUE(test.built()) << test.build_error();
  auto named =
      test.invoke("plugin:shell|open", {{"path", "https://vexlora.com/"}, {"with", "firefox"}});
  ASSERT_FALSE(named.has_value());
  EXPECT_EQ(named.error().description,
            "invalid args `with` for command `open`: opening with a named program is not allowed: "
            "links open "
            "with the default handler");
  EXPECT_TRUE(test.backend().opened_uris().empty());

  auto null_with =
      test.invoke("plugin:shell|open", {{"path", "https://vexlora.com/"}, {"with", nullptr}});
  ASSERT_TRUE(null_with.has_value()) << null_with.error().description;
  EXPECT_EQ(test.backend().opened_uris(), (std::vector<std::string>{"https://vexlora.com/"}));
}

TEST(ShellOpenTest, MissingOrWrongTypedPathIsAClearError) {
  TestApp test(with_shell());
  ASSERT_TRUE(test.built()) << test.build_error();
  // With no arguments at all, the required-key error still names `path`.
  auto missing = test.invoke("plugin:shell|open");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().description,
            "invalid args `path` for command `open`: missing required key");
  // A number for `path` gets a type error that names the type found.
  auto number = test.invoke("plugin:shell|open", {{"path", 5}});
  ASSERT_FALSE(number.has_value());
  EXPECT_EQ(number.error().description,
            "invalid args `path` for command `open`: expected a string, found number");
  EXPECT_TRUE(test.backend().opened_uris().empty());
}

// The target is 11 + 10000 characters long. The refusal message must stay under 300 characters and
// still begin with a backtick and the start of the target.
TEST(ShellOpenTest, AVeryLongRefusedTargetIsCutInTheMessage) {
  const std::string target = "javascript:" + std::string(10000, 'a');
  auto checked = check_open_target(target);
  ASSERT_FALSE(checked.has_value());
  EXPECT_LT(checked.error().description.size(), 300U);
  EXPECT_EQ(checked.error().description.rfind("`javascript:aaa", 0), 0U);
}

// All four child-process commands are refused even though with_shell grants them, each with the
// same message naming the command. Their arguments are well formed, so the refusal is not an
// argument error.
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
  // None of the refused calls opened anything as a side effect.
  EXPECT_TRUE(test.backend().opened_uris().empty());
}

}  // namespace
}  // namespace vex::app
