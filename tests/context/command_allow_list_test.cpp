// The resolved command allow-list: keys, grants, entries and their relation to the catalogue.
#include <gtest/gtest.h>

#include <set>

#include "context/command_allow_list.hpp"
#include "context/hosts.hpp"
#include "shared_context.hpp"

namespace vex::context {
namespace {

// Returns a reference into the shared context, so every test here reads the same table.
const app::GrantTable& allowed() { return testing::shared_context().command_authority.allowed; }

// Each list is made of whole grants of seven entries, one local origin and six remote. 868 entries
// / 7 gives 124 grants, which matches the 124 local entries. The table is ordered, so its first
// and last keys are fixed.
TEST(CommandAllowList, KeysGrantsAndEntries) {
  std::size_t entries = 0;
  std::size_t local = 0;
  std::size_t grants = 0;
  for (const auto& [key, list] : allowed()) {
    SCOPED_TRACE(key);
    ASSERT_EQ(list.size() % 7, 0U);
    grants += list.size() / 7;
    entries += list.size();
    for (const auto& entry : list)
      local += std::holds_alternative<app::OriginLocal>(entry.origin) ? 1 : 0;
  }
  EXPECT_EQ(allowed().size(), 93U);
  EXPECT_EQ(grants, 124U);
  EXPECT_EQ(entries, 868U);
  EXPECT_EQ(local, 124U);
  EXPECT_EQ(allowed().begin()->first, "plugin:app|bundle_type");
  EXPECT_EQ(allowed().rbegin()->first, "plugin:window|title");
}

// At seven entries a grant, title's 14 means two grants and listen's 21 means three. The length
// check on the longest key, 41 characters, guards the spelling used in the cases.
TEST(CommandAllowList, EntriesPerKey) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"plugin:window|minimize", 7},
      {"plugin:window|title", 14},
      {"plugin:event|listen", 21},
      {"plugin:event|emit", 14},
      {"plugin:window|close", 7},
      {"plugin:window|maximize", 7},
      {"plugin:menu|set_as_windows_menu_for_nsapp", 7},
      {"plugin:menu|get", 7},
      {"plugin:shell|open", 7},
      {"plugin:deep-link|get_current", 7}};
  for (auto [key, count] : cases) EXPECT_EQ(allowed().at(key).size(), count) << key;
  EXPECT_EQ(std::string("plugin:menu|set_as_windows_menu_for_nsapp").size(), 41U);
  // Commands that are not granted, and a bare command name without the "plugin:x|" prefix, have no
  // key.
  for (const char* refused :
       {"plugin:window|set_title", "plugin:shell|execute", "plugin:window|create", "minimize"}) {
    EXPECT_EQ(allowed().count(refused), 0U) << refused;
  }
}

TEST(CommandAllowList, PrefixKeysComeFirst) {
  // The position is the distance from begin to find(key). A missing key would give size() and so
  // sort last.
  auto position = [](const char* key) {
    return std::distance(allowed().begin(), allowed().find(key));
  };
  // All four pairs follow plain character order: '_' sorts before 's', "set_text" before "text",
  // "resolve" before its longer extension, and "ver" before "vex".
  EXPECT_LT(position("plugin:menu|set_as_window_menu"),
            position("plugin:menu|set_as_windows_menu_for_nsapp"));
  EXPECT_LT(position("plugin:menu|set_text"), position("plugin:menu|text"));
  EXPECT_LT(position("plugin:path|resolve"), position("plugin:path|resolve_directory"));
  EXPECT_LT(position("plugin:app|version"), position("plugin:app|vexkit_version"));
}

// Every list is copies of the standard grant: local, then the six remote origins in their order,
// each for the window "main" only, with no scope.
TEST(CommandAllowList, EveryListRepeatsTheStandardGrant) {
  std::vector<std::string> standard_origins;
  for (std::string_view host : remote_origin_hosts)
    standard_origins.push_back("https://" + std::string(host) + "/*");
  for (const auto& [key, list] : allowed()) {
    SCOPED_TRACE(key);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const app::CommandGrant& entry = list[i];
      EXPECT_FALSE(entry.scope_id.has_value());
      ASSERT_EQ(entry.window_patterns.size(), 1U);
      EXPECT_EQ(entry.window_patterns[0].source_text, "main");
      EXPECT_TRUE(entry.webview_patterns.empty());
      if (i % 7 == 0) {
        EXPECT_TRUE(std::holds_alternative<app::OriginLocal>(entry.origin));
      } else {
        ASSERT_TRUE(std::holds_alternative<app::OriginRemote>(entry.origin));
        EXPECT_EQ(std::get<app::OriginRemote>(entry.origin).pattern.source_text,
                  standard_origins[i % 7 - 1]);
      }
    }
  }
  // Every entry compiled its own patterns.
  const auto& listen = allowed().at("plugin:event|listen");
  // Entries 0 and 7 are the first and second grants of listen. Distinct matcher pointers show that
  // each grant compiled its own window and origin patterns instead of sharing them.
  EXPECT_NE(listen[0].window_patterns[0].matcher, listen[7].window_patterns[0].matcher);
  EXPECT_NE(std::get<app::OriginRemote>(listen[1].origin).pattern.matcher,
            std::get<app::OriginRemote>(listen[8].origin).pattern.matcher);
}

// The keys are the commands of the default groups that `core` gathers, plus close, minimize and
// maximize of the window family, shell's open and deep-link's get_current; the keys with more than
// one grant are the commands of the window and event default groups.
TEST(CommandAllowList, KeysFollowFromTheCatalogue) {
  // Each member of core's default group has the form "core:<plugin>:default". Cutting ":default"
  // gives the manifest name and cutting "core:" gives the plugin, so "core:window:default" becomes
  // "core:window" and then "window". The allow_commands of that manifest's default members then
  // become keys such as "plugin:window|<command>".
  const auto& catalogue = testing::shared_context().command_authority.catalogue;
  std::set<std::string> expected = {"plugin:window|close", "plugin:window|minimize",
                                    "plugin:window|maximize", "plugin:shell|open",
                                    "plugin:deep-link|get_current"};
  std::set<std::string> repeated;
  for (const std::string& group : catalogue.at("core").default_group->members) {
    const std::string manifest = group.substr(0, group.size() - std::string(":default").size());
    const std::string plugin = manifest.substr(std::string("core:").size());
    for (const std::string& member : catalogue.at(manifest).default_group->members) {
      const auto& commands = catalogue.at(manifest).permissions.at(member).allow_commands;
      for (const std::string& command : commands) {
        expected.insert("plugin:" + plugin + "|" + command);
        if (plugin == "window" || plugin == "event")
          repeated.insert("plugin:" + plugin + "|" + command);
      }
    }
  }
  std::set<std::string> keys;
  std::set<std::string> keys_with_more;
  for (const auto& [key, list] : allowed()) {
    keys.insert(key);
    // More than seven entries means more than one grant for the key.
    if (list.size() > 7) keys_with_more.insert(key);
  }
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(keys_with_more, repeated);
  EXPECT_EQ(repeated.size(), 30U);
}

// grant_table_insert answers nullopt when the key is new and gives back the list it replaced
// otherwise. Here the replaced list was the empty one, and the table now holds the two new grants.
TEST(CommandAllowList, GrantTableInsertGivesBackTheDisplacedList) {
  app::GrantTable table;
  EXPECT_FALSE(app::grant_table_insert(table, "plugin:a|b", {}).has_value());
  std::vector<app::CommandGrant> two(2);
  auto displaced = app::grant_table_insert(table, "plugin:a|b", std::move(two));
  ASSERT_TRUE(displaced.has_value());
  EXPECT_TRUE(displaced->empty());
  EXPECT_EQ(table.at("plugin:a|b").size(), 2U);
}

}  // namespace
}  // namespace vex::context
