// The wiring run hands to the platform: the plugin list, the set-up hook and the context built on
// its own thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/embedded_assets.hpp"
#include "context/hosts.hpp"
#include "tests/integration/shell_app.hpp"

namespace vex::shell {
namespace {

using ::testing::ElementsAre;

TEST(ShellStartUp, PluginListIsTheShellsThreeThenTheCorePlugins) {
  testing::ShellApp shell;
  ASSERT_NO_FATAL_FAILURE(shell.start(new_shell_app_builder()));
  EXPECT_THAT(shell.app().plugin_names(),
              ElementsAre("navigation-guard", "shell", "deep-link", "path", "event", "window",
                          "webview", "app", "resources", "image", "menu", "vexlora-channel"));
}

TEST(ShellStartUp, BuilderHoldsExactlyTheThreePluginsInOrder) {
  app::AppBuilder builder = new_shell_app_builder();
  std::vector<std::string> names;
  for (const auto& plugin : builder.plugins()) names.push_back(plugin.name());
  EXPECT_THAT(names, ElementsAre("navigation-guard", "shell", "deep-link"));
  // The guard has no commands and no set-up of its own.
  EXPECT_FALSE(builder.plugins().front().has_setup());
}

TEST(ShellStartUp, ContextComesBackFromItsThreadWithTheEmptyAssetStore) {
  app::ApplicationContext context = create_application_context();
  ASSERT_NE(context.asset_store, nullptr);
  const auto* store = dynamic_cast<const context::EmbeddedAssetStore*>(context.asset_store.get());
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->assets().asset_map.entries.empty());
  EXPECT_TRUE(store->assets().script_hashes.empty());
  EXPECT_TRUE(store->assets().page_hashes.entries.empty());
  EXPECT_TRUE(store->assets_list().empty());
}

TEST(ShellStartUp, ReadyOpensMainOnTheHostedApplicationThroughTheGuard) {
  testing::ShellApp shell;
  ASSERT_NO_FATAL_FAILURE(shell.start(new_shell_app_builder()));
  ASSERT_TRUE(shell.backend().has_window("main"));
  // The first navigation was asked and allowed: the page is committed at the hosted address.
  EXPECT_EQ(shell.backend().window("main")->url, context::hosted_url);
}

}  // namespace
}  // namespace vex::shell
