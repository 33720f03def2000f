// The deep-link service on the headless backend: settings, the start-up link, and its commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/app/core_plugins.hpp"
#include "platform/app/events.hpp"
#include "platform/app/plugins/deep_link.hpp"
#include "tests/app/events_test_app.hpp"

namespace vex::app {
namespace {

using testing::TestApp;
using testing::TestAppOptions;

// One scheme under desktop.schemes; the same value serves as the plugin's settings and as the
// settings handed to handle_start_up_deep_link.
const Json scheme_settings = {{"desktop", {{"schemes", {"harrowmint"}}}}};

// plugin:event|listen is granted as well so that a test can subscribe to the deep-link event
// through the bridge.
const std::vector<std::string> deep_link_commands = {
    "plugin:deep-link|get_current", "plugin:deep-link|register", "plugin:deep-link|unregister",
    "plugin:deep-link|is_registered", "plugin:event|listen"};

// Grants the commands above, files the settings under the "deep-link" key and adds a freshly
// created deep-link plugin; a failed creation is reported through EXPECT_TRUE.
TestAppOptions with_deep_link(Json settings = scheme_settings) {
  TestAppOptions options = testing::granting(deep_link_commands);
  options.plugin_settings.emplace("deep-link", std::move(settings));
  auto plugin = create_deep_link_plugin();
  EXPECT_TRUE(plugin.has_value());
  options.plugins.push_back(std::move(*plugin));
  return options;
}

// ---- settings ----------------------------------------------------------------------------------

struct SettingsCase {
  // label becomes the generated test name; schemes is compared only when valid is true.
  const char* label;
  Json settings;
  bool valid;
  std::vector<std::string> schemes;
};

class DeepLinkSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(DeepLinkSettingsTest, ReadsTheKnownShapeAndRefusesAnyOther) {
  const auto& row = GetParam();
  // read_deep_link_settings is tested on its own here, with no application built.
  auto read = read_deep_link_settings(row.settings);
  ASSERT_EQ(read.has_value(), row.valid) << (read ? "" : read.error().description);
  if (read) {
    EXPECT_EQ(read->schemes, row.schemes);
  }
}

// Null or an empty object reads as no schemes. every_known_key shows that mobile, domains, name
// and role are accepted but only desktop.schemes is kept, lower-cased ("Other+x" becomes
// "other+x"). Wrong container kinds, a scheme with a space or a colon, unknown keys at either
// level and a numeric name are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, DeepLinkSettingsTest,
    ::testing::Values(
        SettingsCase{"no_entry", nullptr, true, {}},
        SettingsCase{"the_application_s", scheme_settings, true, {"harrowmint"}},
        SettingsCase{"every_known_key",
                     {{"mobile", Json::array({{{"host", "vexlora.com"}}})},
                      {"desktop",
                       {{"schemes", {"harrowmint", "Other+x"}},
                        {"domains", Json::array()},
                        {"name", "VEXLORA"},
                        {"role", "Viewer"}}}},
                     true,
                     {"harrowmint", "other+x"}},
        SettingsCase{"empty_object", Json::object(), true, {}},
        SettingsCase{"a_list", Json::array({"harrowmint"}), false, {}},
        SettingsCase{"desktop_a_list", {{"desktop", Json::array({"harrowmint"})}}, false, {}},
        SettingsCase{"schemes_a_text", {{"desktop", {{"schemes", "harrowmint"}}}}, false, {}},
        SettingsCase{"scheme_a_number", {{"desktop", {{"schemes", {1}}}}}, false, {}},
        SettingsCase{
            "scheme_not_a_scheme", {{"desktop", {{"schemes", {"harrow mint"}}}}}, false, {}},
        SettingsCase{"scheme_with_colon", {{"desktop", {{"schemes", {"harrowmint:"}}}}}, false, {}},
        SettingsCase{"unknown_top_key", {{"windows", true}}, false, {}},
        SettingsCase{"unknown_desktop_key", {{"desktop", {{"scheme", {"harrowmint"}}}}}, false, {}},
        SettingsCase{"name_a_number", {{"desktop", {{"name", 3}}}}, false, {}}),
    [](const auto& row_info) { return std::string(row_info.param.label); });

// The same bad schemes text as the schemes_a_text row, this time through the builder: the failure
// surfaces as a build error naming the plugin.
TEST(DeepLinkSettingsTest, MalformedSettingsFailTheSetUp) {
  TestApp test(with_deep_link({{"desktop", {{"schemes", "harrowmint"}}}}));
  EXPECT_FALSE(test.built());
  EXPECT_NE(test.build_error().find("invalid settings of plugin deep-link"), std::string::npos)
      << test.build_error();
}

// ---- the start-up link
// ---------------------------------------------------------------------------

struct StartUpCase {
  const char* label;
  std::vector<std::string> arguments;
  // The link expected after start-up, or nullopt when none is taken.
  std::optional<std::string> current;
};

class StartUpLinkTest : public ::testing::TestWithParam<StartUpCase> {};

// The listener is registered before the link is handled so that the announcement is caught; its
// payload is a one-element array, the same shape get_current answers.
TEST_P(StartUpLinkTest, OnlyOneArgumentOfTheConfiguredSchemeBecomesTheCurrentLink) {
  const auto& row = GetParam();
  TestApp test(with_deep_link());
  ASSERT_TRUE(test.built()) << test.build_error();
  std::vector<std::string> announced;
  listen_app_event(test.app(), std::string(deep_link_event), EventTarget{},
                   [&](Event event) { announced.push_back(event.payload); });

  // Handling succeeds even when no argument is taken; the outcome shows only in the current link.
  ASSERT_TRUE(handle_start_up_deep_link(test.app(), scheme_settings, row.arguments).has_value());
  EXPECT_EQ(current_deep_link(test.app()), row.current);
  if (row.current) {
    EXPECT_EQ(announced, (std::vector<std::string>{Json::array({*row.current}).dump()}));
  } else {
    EXPECT_TRUE(announced.empty());
  }
  auto answer = test.invoke("plugin:deep-link|get_current");
  ASSERT_TRUE(answer.has_value()) << answer.error().description;
  EXPECT_EQ(*answer, row.current ? Json::array({*row.current}) : Json(nullptr));
}

// The first argument is the program name and exactly one more must follow. The scheme matches
// regardless of case and is stored lower-cased while the rest is kept ("HARROWMINT:invite/42"
// becomes "harrowmint:invite/42"). Two matching links give none, a longer scheme that merely
// starts with the configured one does not match, and a link whose host does not parse is dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, StartUpLinkTest,
    ::testing::Values(
        StartUpCase{"one_link",
                    {"vexlora", "harrowmint://open/item?id=7#top"},
                    "harrowmint://open/item?id=7#top"},
        StartUpCase{
            "scheme_in_capitals", {"vexlora", "HARROWMINT:invite/42"}, "harrowmint:invite/42"},
        StartUpCase{"no_argument", {"vexlora"}, std::nullopt},
        StartUpCase{"no_program_name", {}, std::nullopt},
        StartUpCase{"two_arguments", {"vexlora", "harrowmint://a", "harrowmint://b"}, std::nullopt},
        StartUpCase{"another_scheme", {"vexlora", "https://vexlora.com/app/"}, std::nullopt},
        StartUpCase{"scheme_as_prefix", {"vexlora", "harrowmintx://a"}, std::nullopt},
        StartUpCase{"not_a_url", {"vexlora", "open me"}, std::nullopt},
        StartUpCase{"unparsable_host", {"vexlora", "harrowmint://exa mple.com/"}, std::nullopt},
        StartUpCase{"unterminated_ipv6_host", {"vexlora", "harrowmint://[::1"}, std::nullopt},
        StartUpCase{"empty_argument", {"vexlora", ""}, std::nullopt},
        StartUpCase{"a_flag", {"vexlora", "--harrowmint://a"}, std::nullopt}),
    [](const auto& row_info) { return std::string(row_info.param.label); });

// At start-up the announcement comes before any listener exists: a page that listens later gets
// nothing for it and must ask with get_current.
TEST(StartUpLinkTest, AnnouncementAtSetUpReachesNoLaterListener) {
  TestApp test(with_deep_link());
  ASSERT_TRUE(test.built()) << test.build_error();
  ASSERT_TRUE(handle_start_up_deep_link(test.app(), scheme_settings, {"vexlora", "harrowmint://x"})
                  .has_value());
  // The handler number is an arbitrary id chosen by the page; the target kind Any listens to every
  // target.
  ASSERT_TRUE(
      test.invoke("plugin:event|listen",
                  {{"event", deep_link_event}, {"target", {{"kind", "Any"}}}, {"handler", 9}})
          .has_value());
  // No script is queued for the page after it listens, so the earlier announcement is not
  // replayed.
  EXPECT_TRUE(test.take_scripts().empty());
  EXPECT_EQ(*test.invoke("plugin:deep-link|get_current"), Json::array({"harrowmint://x"}));
}

// ---- commands
// ------------------------------------------------------------------------------------

TEST(DeepLinkCommandTest, RegisteringAtRunTimeIsRefused) {
  TestApp test(with_deep_link());
  ASSERT_TRUE(test.built()) << test.build_error();
  // With a protocol both commands are refused with an explanation; without one the argument check
  // reports the missing key.
  for (const char* command : {"plugin:deep-link|register", "plugin:deep-link|unregister"}) {
    SCOPED_TRACE(command);
    auto answer = test.invoke(command, {{"protocol", "harrowmint"}});
    ASSERT_FALSE(answer.has_value());
    EXPECT_NE(answer.error().description.find("registration is outside the program"),
              std::string::npos)
        << answer.error().description;
    auto missing = test.invoke(command);
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().description.find("invalid args `protocol`"), std::string::npos);
  }
}

TEST(DeepLinkCommandTest, IsRegisteredRefusesATextThatIsNotAScheme) {
  TestApp test(with_deep_link());
  ASSERT_TRUE(test.built()) << test.build_error();
  // "../x" is refused as an invalid argument because it is not a scheme.
  auto answer = test.invoke("plugin:deep-link|is_registered", {{"protocol", "../x"}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().description,
            "invalid args `protocol` for command `is_registered`: `../x` is not a URL scheme");
}

// The desktop's default handler of x-scheme-handler/<scheme>, as GIO finds it. Runs in a fresh
// process of this program so GLib reads the temporary XDG folders from the start.
TEST(DeepLinkCommandTest, IsRegisteredAnswersWhetherThisProgramIsTheDefaultHandler) {
  // The threadsafe style re-runs this test binary for the child, so GLib there first reads the XDG
  // folders set below.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child writes desktop entries and a mimeapps.list into a temporary folder and points the
  // XDG variables at it, with the system folders aimed at a path that does not exist. It exits
  // with bit 1 if its own scheme is not reported, 2 or 4 if another program's or an unknown scheme
  // is, 8 if the entry with a quoted Exec path (a space and "$", reaching this program through a
  // symlink) is not recognised, and 10 if the folder cannot be made; 0 means every check held.
  EXPECT_EXIT(
      {
        char pattern[] = "/tmp/vexlora-deep-link-XXXXXX";
        const char* folder = ::mkdtemp(pattern);
        if (folder == nullptr) std::exit(10);
        const std::filesystem::path root(folder);
        std::filesystem::create_directories(root / "data/applications");
        std::filesystem::create_directories(root / "config");
        const auto self = std::filesystem::canonical("/proc/self/exe");
        std::ofstream(root / "data/applications/vexlora-test.desktop")
            << "[Desktop Entry]\nType=Application\nName=VEXLORA test\nExec=" << self.string()
            << " %u\nMimeType=x-scheme-handler/harrowmint;x-scheme-handler/other;\n";
        // The same program under a path that its entry must quote: a space and "$".
        const auto quoted_folder = root / "with space $ and";
        std::filesystem::create_directories(quoted_folder);
        std::filesystem::create_symlink(self, quoted_folder / "vexlora");
        std::ofstream(root / "data/applications/vexlora-quoted.desktop")
            << "[Desktop Entry]\nType=Application\nName=VEXLORA quoted\nExec=\"" << root.string()
            << "/with space \\\\$ and/vexlora\" %u\nMimeType=x-scheme-handler/quoted;\n";
        std::ofstream(root / "data/applications/someone-else.desktop")
            << "[Desktop Entry]\nType=Application\nName=Someone else\nExec=/bin/true %u\n"
               "MimeType=x-scheme-handler/other;\n";
        std::ofstream(root / "config/mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/harrowmint=vexlora-test.desktop\n"
               "x-scheme-handler/other=someone-else.desktop\n"
               "x-scheme-handler/quoted=vexlora-quoted.desktop\n";
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root / "none").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root / "none").c_str(), 1);
        int code = 0;
        {
          TestApp test(with_deep_link());
          auto ours = test.invoke("plugin:deep-link|is_registered", {{"protocol", "harrowmint"}});
          auto theirs = test.invoke("plugin:deep-link|is_registered", {{"protocol", "other"}});
          auto nobody = test.invoke("plugin:deep-link|is_registered", {{"protocol", "unheardof"}});
          if (!ours || *ours != true) code |= 1;
          if (!theirs || *theirs != false) code |= 2;
          if (!nobody || *nobody != false) code |= 4;
          auto quoted = test.invoke("plugin:deep-link|is_registered", {{"protocol", "quoted"}});
          if (!quoted || *quoted != true) code |= 8;
        }
        std::filesystem::remove_all(root);
        std::exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vex::app
