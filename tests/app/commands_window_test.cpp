// The app, window and webview families through the bridge on the headless backend: the answers
// follow the simulated window, the label argument names the window (the calling one when left
// out), and wrong arguments are clear errors.
#include <gtest/gtest.h>

#include <string>

#include "platform/app/platform_version.hpp"
#include "tests/app/commands_test_app.hpp"

namespace vex::app {
namespace {

using commands_testing::CommandsApp;

// Each expected value is one that CommandsApp writes into the configuration before it builds the
// application, so every answer traces straight back to that context.
TEST(AppFactsCommandTest, AnswerFromTheApplicationContext) {
  CommandsApp test;
  ASSERT_TRUE(test.built());
  EXPECT_EQ(test.value("app", "version"), Json("3.4.5"));
  EXPECT_EQ(test.value("app", "name"), Json("Commands Test"));
  EXPECT_EQ(test.value("app", "identifier"), Json("com.vexlora.commands-tests"));
  // Built and run from the build tree: packaged by nothing.
  EXPECT_EQ(test.value("app", "bundle_type"), Json(nullptr));
  // Comparing against platform_version keeps this check from pinning a version number in the test.
  EXPECT_EQ(test.value("app", "vexkit_version"), Json(std::string(platform_version)));
}

// Resetting both optionals leaves the configuration with no version and no name, so the commands
// must fall back to the context's package metadata, whose defaults are expected to be "0.0.0" and
// "".
TEST(AppFactsCommandTest, FallBackToThePackageMetadata) {
  CommandsApp test([](WindowDefinition&, ShellConfiguration& configuration) {
    configuration.version.reset();
    configuration.display_name.reset();
  });
  ASSERT_TRUE(test.built());
  // The context's package metadata is left at its defaults here.
  EXPECT_EQ(test.value("app", "version"), Json("0.0.0"));
  EXPECT_EQ(test.value("app", "name"), Json(""));
}

// All three commands are among granted_keys(), so the authority lets them through; the error
// therefore shows that no handler exists, not that the call was refused.
TEST(AppFactsCommandTest, GrantedCommandsThePlatformDoesNotKnowAreNotFound) {
  CommandsApp test;
  ASSERT_TRUE(test.built());
  EXPECT_EQ(test.error("app", "register_listener"), "Command register_listener not found");
  EXPECT_EQ(test.error("app", "remove_listener"), "Command remove_listener not found");
  EXPECT_EQ(test.error("webview", "internal_toggle_devtools"),
            "Command internal_toggle_devtools not found");
}

TEST(WindowCommandTest, QueriesAnswerTheWindowsState) {
  CommandsApp test;
  ASSERT_TRUE(test.built());
  // Only the one definition pushed by CommandsApp exists, so the list is exactly ["main"].
  EXPECT_EQ(test.value("window", "get_all_windows"), Json::array({"main"}));
  EXPECT_EQ(test.value("window", "title"), Json("Commands Window"));
  EXPECT_EQ(test.value("window", "scale_factor"), Json(1.0));
  // Centred on the 1920 x 1080 screen.
  EXPECT_EQ(test.value("window", "inner_position"), (Json{{"x", 460}, {"y", 190}}));
  EXPECT_EQ(test.value("window", "outer_position"), (Json{{"x", 460}, {"y", 190}}));
  EXPECT_EQ(test.value("window", "inner_size"), (Json{{"width", 1000}, {"height", 700}}));
  EXPECT_EQ(test.value("window", "outer_size"), (Json{{"width", 1000}, {"height", 700}}));
  EXPECT_EQ(test.value("window", "theme"), Json("light"));

  // The single headless monitor, whose work area is the whole screen.
  const Json monitor = {
      {"name", "headless-0"},
      {"position", {{"x", 0}, {"y", 0}}},
      {"size", {{"width", 1920}, {"height", 1080}}},
      {"workArea",
       {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1080}}}}},
      {"scaleFactor", 1.0}};
  EXPECT_EQ(test.value("window", "current_monitor"), monitor);
  EXPECT_EQ(test.value("window", "primary_monitor"), monitor);
  EXPECT_EQ(test.value("window", "available_monitors"), Json::array({monitor}));
  // x = 1919 is the last column inside the 1920-wide screen, and a fractional y is accepted; x =
  // 1920 lies just past the right edge and x = -1 just left of it, and both answer null instead of
  // an error.
  EXPECT_EQ(test.value("window", "monitor_from_point", {{"x", 1919}, {"y", 0.5}}), monitor);
  EXPECT_EQ(test.value("window", "monitor_from_point", {{"x", 1920}, {"y", 0}}), Json(nullptr));
  EXPECT_EQ(test.value("window", "monitor_from_point", {{"x", -1}, {"y", 10}}), Json(nullptr));
  EXPECT_EQ(test.value("window", "cursor_position"), (Json{{"x", 0}, {"y", 0}}));
}

// Each row pairs a boolean query with the definition field it must reflect, through a pointer to
// member, so one loop covers all nine flags.
TEST(WindowCommandTest, FlagsFollowTheDefinition) {
  struct Row {
    const char* command;
    bool WindowDefinition::*field;
  };
  const Row rows[] = {{"is_fullscreen", &WindowDefinition::fullscreen},
                      {"is_decorated", &WindowDefinition::decorations},
                      {"is_resizable", &WindowDefinition::resizable},
                      {"is_maximizable", &WindowDefinition::maximizable},
                      {"is_minimizable", &WindowDefinition::minimizable},
                      {"is_closable", &WindowDefinition::closable},
                      {"is_always_on_top", &WindowDefinition::always_on_top},
                      {"is_visible", &WindowDefinition::visible},
                      {"is_maximized", &WindowDefinition::maximized}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    // A fresh application is built for each value, so a query that ignored the definition and
    // always answered the same would fail one of the two runs.
    for (bool value : {false, true}) {
      CommandsApp test([&](WindowDefinition& definition, ShellConfiguration&) {
        definition.*row.field = value;
      });
      ASSERT_TRUE(test.built());
      EXPECT_EQ(test.value("window", row.command), Json(value));
    }
  }
  // The last three flags have no definition field in the table and are checked at their start
  // values.
  CommandsApp test([](WindowDefinition& definition, ShellConfiguration&) {
    definition.theme = WindowTheme::dark;
  });
  ASSERT_TRUE(test.built());
  EXPECT_EQ(test.value("window", "theme"), Json("dark"));
  EXPECT_EQ(test.value("window", "is_enabled"), Json(true));
  EXPECT_EQ(test.value("window", "is_focused"), Json(true));
  EXPECT_EQ(test.value("window", "is_minimized"), Json(false));
}

// The steps run in order on one window: each toggle flips the state the previous step left, and
// close comes last.
TEST(WindowCommandTest, ActionsChangeTheWindow) {
  CommandsApp test;
  ASSERT_TRUE(test.built());
  EXPECT_EQ(test.value("window", "maximize"), Json(nullptr));
  // Reading the backend's window directly shows that the command changed the simulated window, not
  // only the answer to later queries.
  EXPECT_TRUE(test.window().maximized);
  EXPECT_EQ(test.value("window", "is_maximized"), Json(true));
  EXPECT_EQ(test.value("window", "internal_toggle_maximize"), Json(nullptr));
  EXPECT_EQ(test.value("window", "is_maximized"), Json(false));
  EXPECT_EQ(test.value("window", "internal_toggle_maximize", {{"label", "main"}}), Json(nullptr));
  EXPECT_EQ(test.value("window", "is_maximized", {{"label", "main"}}), Json(true));
  EXPECT_EQ(test.value("window", "minimize"), Json(nullptr));
  EXPECT_EQ(test.value("window", "is_minimized"), Json(true));
  // Minimizing also drops focus, which the window had at start.
  EXPECT_EQ(test.value("window", "is_focused"), Json(false));
  // After the close the backend no longer has "main", so only backend queries follow.
  EXPECT_EQ(test.value("window", "close"), Json(nullptr));
  EXPECT_FALSE(test.backend().has_window("main"));
  // The last window closed ends the event loop.
  EXPECT_EQ(test.backend().exit_code(), 0);
}

// With resizable off, the toggle still answers null (success) but leaves the window unmaximized.
TEST(WindowCommandTest, ToggleMaximizeLeavesAFixedSizeWindowAlone) {
  CommandsApp test(
      [](WindowDefinition& definition, ShellConfiguration&) { definition.resizable = false; });
  ASSERT_TRUE(test.built());
  EXPECT_EQ(test.value("window", "internal_toggle_maximize"), Json(nullptr));
  EXPECT_EQ(test.value("window", "is_maximized"), Json(false));
}

TEST(WindowCommandTest, LabelArgumentIsChecked) {
  CommandsApp test;
  ASSERT_TRUE(test.built());
  // A null label counts as left out, so the calling window answers.
  EXPECT_EQ(test.value("window", "title", {{"label", nullptr}}), Json("Commands Window"));
  EXPECT_EQ(test.error("window", "title", {{"label", "other"}}), "window `other` not found");
  // The failed minimize must leave "main" untouched, which the next check reads from the backend.
  EXPECT_EQ(test.error("window", "minimize", {{"label", "other"}}), "window `other` not found");
  EXPECT_FALSE(test.window().minimized);
  // Type errors name the key, the command, the accepted kinds and the JSON kind found.
  EXPECT_EQ(
      test.error("window", "inner_size", {{"label", 7}}),
      "invalid args `label` for command `inner_size`: expected a string or null, found number");
  // The bad label is refused before anything happens, so "main" still exists afterwards.
  EXPECT_EQ(test.error("window", "close", {{"label", Json::array({"main"})}}),
            "invalid args `label` for command `close`: expected a string or null, found array");
  EXPECT_TRUE(test.backend().has_window("main"));
}

TEST(WindowCommandTest, MonitorFromPointNeedsTwoFiniteNumbers) {
  CommandsApp test;
  ASSERT_TRUE(test.built());
  // Unlike label, a null y is not taken as left out: both coordinates are required numbers.
  EXPECT_EQ(test.error("window", "monitor_from_point", {{"x", 1}}),
            "invalid args `y` for command `monitor_from_point`: missing required key");
  EXPECT_EQ(test.error("window", "monitor_from_point", {{"x", "1"}, {"y", 1}}),
            "invalid args `x` for command `monitor_from_point`: expected a number, found string");
  EXPECT_EQ(test.error("window", "monitor_from_point", {{"x", 1}, {"y", nullptr}}),
            "invalid args `y` for command `monitor_from_point`: expected a number, found null");
}

TEST(WebviewCommandTest, WebviewsAndTheirGeometry) {
  CommandsApp test;
  ASSERT_TRUE(test.built());
  // One webview, labelled "main", lives in the window "main".
  EXPECT_EQ(test.value("webview", "get_all_webviews"),
            Json::array({{{"label", "main"}, {"windowLabel", "main"}}}));
  // The webview sits at the window's origin and has the window's inner size of 1000 x 700.
  EXPECT_EQ(test.value("webview", "webview_position"), (Json{{"x", 0}, {"y", 0}}));
  EXPECT_EQ(test.value("webview", "webview_size"), (Json{{"width", 1000}, {"height", 700}}));
  EXPECT_EQ(test.value("webview", "webview_size", {{"label", "main"}}),
            (Json{{"width", 1000}, {"height", 700}}));
  // An unknown label names a webview here, not a window.
  EXPECT_EQ(test.error("webview", "webview_size", {{"label", "nope"}}), "webview `nope` not found");
  EXPECT_EQ(test.error("webview", "webview_position", {{"label", false}}),
            "invalid args `label` for command `webview_position`: expected a string or null, found "
            "boolean");
}

}  // namespace
}  // namespace vex::app
