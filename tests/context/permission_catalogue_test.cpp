// The permission catalogue: manifests, the identifier rule, default groups.
#include <gtest/gtest.h>

#include <algorithm>

#include "context/permission_catalogue.hpp"
#include "shared_context.hpp"

namespace vex::context {
namespace {

// Every test here reads the catalogue held by the one application context that the test binary
// shares. All of them see the same built instance, and only BuildingTwiceGivesTheSameCatalogue
// builds a second one.
const app::PermissionCatalogue& catalogue() {
  return testing::shared_context().command_authority.catalogue;
}

// Uses at(), so a name that is not in the catalogue throws and fails the test instead of quietly
// yielding an empty manifest.
const app::PermissionManifest& manifest(const std::string& name) { return catalogue().at(name); }

// Dereferences default_group without checking it. PermissionAndMemberCounts asserts that every
// manifest has one.
const std::vector<std::string>& members(const std::string& name) {
  return manifest(name).default_group->members;
}

// Iterating the catalogue must give exactly this list. The list is in byte order: "core" comes
// before "core:app" because it is a prefix of it, and "core:window" comes before "deep-link"
// because 'c' sorts before 'd'.
TEST(PermissionCatalogue, TwelveManifestsInByteOrder) {
  std::vector<std::string> names;
  for (const auto& [name, unused] : catalogue()) names.push_back(name);
  const std::vector<std::string> expected = {
      "core",           "core:app",  "core:event",   "core:image",  "core:menu", "core:path",
      "core:resources", "core:tray", "core:webview", "core:window", "deep-link", "shell"};
  EXPECT_EQ(names, expected);
}

// One row per manifest, giving its own permission-entry count and its default-group member count.
// "core" has no entries of its own, and its nine members are other manifests' groups.
TEST(PermissionCatalogue, PermissionAndMemberCounts) {
  struct Count {
    const char* manifest;
    std::size_t permissions;
    std::size_t members;
  };
  const Count counts[] = {{"core", 0, 9},           {"core:app", 28, 7},   {"core:event", 8, 4},
                          {"core:image", 10, 5},    {"core:menu", 44, 22}, {"core:path", 16, 8},
                          {"core:resources", 2, 1}, {"core:tray", 22, 11}, {"core:webview", 36, 4},
                          {"core:window", 152, 26}, {"deep-link", 8, 1},   {"shell", 10, 1}};
  // The twelve permission counts in the table add up to 336: 28+8+10+44+16+2+22+36+152+8+10 with 0
  // for core. Each count is even because the identifier-rule test requires every entry to have its
  // allow/deny mirror.
  std::size_t total = 0;
  for (const Count& count : counts) {
    SCOPED_TRACE(count.manifest);
    const auto& m = manifest(count.manifest);
    EXPECT_EQ(m.permissions.size(), count.permissions);
    // ASSERT rather than EXPECT because the lines after it dereference default_group.
    ASSERT_TRUE(m.default_group.has_value());
    EXPECT_EQ(m.default_group->identifier, "default");
    EXPECT_EQ(m.default_group->description, "");
    EXPECT_EQ(m.default_group->members.size(), count.members);
    EXPECT_FALSE(m.global_scope_schema.has_value());
    EXPECT_TRUE(m.groups.empty());
    total += m.permissions.size();
  }
  EXPECT_EQ(total, 336U);
}

// Every entry follows the identifier rule: one command, hyphens for underscores, nothing else set;
// and every command of a family has both its allow and its deny entry.
TEST(PermissionCatalogue, EveryEntryFollowsTheIdentifierRule) {
  for (const auto& [name, m] : catalogue()) {
    for (const auto& [identifier, entry] : m.permissions) {
      SCOPED_TRACE(name + " " + identifier);
      EXPECT_EQ(entry.identifier, identifier);
      // Any identifier without the "allow-" prefix is handled as a deny entry. The
      // expected-identifier check below then demands that it start with "deny-".
      const bool allow = identifier.starts_with("allow-");
      const auto& commands = allow ? entry.allow_commands : entry.deny_commands;
      EXPECT_TRUE(allow ? entry.deny_commands.empty() : entry.allow_commands.empty());
      // ASSERT because commands[0] is read on the next line.
      ASSERT_EQ(commands.size(), 1U);
      // Worked example: command "bundle_type" becomes "bundle-type", so the identifier must be
      // "allow-bundle-type" or "deny-bundle-type".
      std::string hyphenated = commands[0];
      std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
      EXPECT_EQ(identifier, (allow ? "allow-" : "deny-") + hyphenated);
      // Each optional field is tested in boolean context, so all five must be unset for an entry
      // to pass.
      EXPECT_FALSE(entry.description || entry.scope_allow || entry.scope_deny || entry.platforms ||
                   entry.version);
      // Swaps the prefix: for "allow-bundle-type" the manifest must also hold "deny-bundle-type",
      // and the reverse.
      const std::string mirror = (allow ? "deny-" : "allow-") + hyphenated;
      EXPECT_EQ(m.permissions.count(mirror), 1U) << "missing " << mirror;
    }
  }
}

// Lookups go by exact identifier within one manifest's permission map. The map is keyed by the
// hyphenated allow-/deny- form only.
TEST(PermissionCatalogue, LookupsAndMirrors) {
  const auto& app = manifest("core:app").permissions;
  const auto& allow = app.at("allow-bundle-type");
  EXPECT_EQ(allow.allow_commands, std::vector<std::string>{"bundle_type"});
  EXPECT_TRUE(allow.deny_commands.empty());
  const auto& deny = app.at("deny-bundle-type");
  EXPECT_EQ(deny.deny_commands, std::vector<std::string>{"bundle_type"});
  EXPECT_TRUE(deny.allow_commands.empty());

  const auto& deep_link = manifest("deep-link").permissions;
  EXPECT_EQ(deep_link.at("allow-get-current").allow_commands,
            std::vector<std::string>{"get_current"});
  EXPECT_EQ(deep_link.at("deny-get-current").deny_commands,
            std::vector<std::string>{"get_current"});

  EXPECT_EQ(
      manifest("core:menu").permissions.at("allow-set-as-windows-menu-for-nsapp").allow_commands,
      std::vector<std::string>{"set_as_windows_menu_for_nsapp"});
  // Pins only the length of the string itself, 6 for "allow-" plus 29 for the hyphenated command.
  // It does not read the catalogue.
  EXPECT_EQ(std::string("allow-set-as-windows-menu-for-nsapp").size(), 35U);

  // Command names, underscored identifiers and prefixed identifiers find nothing.
  EXPECT_EQ(app.count("bundle_type"), 0U);
  // Lookups are exact string matches, so mixing hyphens and underscores finds nothing.
  EXPECT_EQ(app.count("allow-bundle_type"), 0U);
  // Keys carry no manifest-name prefix. The manifest name is only the outer catalogue key.
  EXPECT_EQ(manifest("shell").permissions.count("shell:allow-open"), 0U);
  EXPECT_EQ(manifest("shell").permissions.count("allow-open"), 1U);

  // Same identifier, two manifests, two entries.
  EXPECT_NE(&manifest("core:resources").permissions.at("allow-close"),
            &manifest("core:window").permissions.at("allow-close"));
}

// Member order is compared exactly as written, not sorted. "core" lists core:path first, ahead of
// names that sort earlier.
TEST(PermissionCatalogue, DefaultGroupOrders) {
  EXPECT_EQ(members("core"),
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(members("core:app"),
            (std::vector<std::string>{"allow-version", "allow-name", "allow-vexkit-version",
                                      "allow-identifier", "allow-bundle-type",
                                      "allow-register-listener", "allow-remove-listener"}));
  EXPECT_EQ(members("core:event"), (std::vector<std::string>{"allow-listen", "allow-unlisten",
                                                             "allow-emit", "allow-emit-to"}));
  // Only the first two of the twenty-two menu members are pinned.
  const auto& menu = members("core:menu");
  EXPECT_EQ(std::vector<std::string>(menu.begin(), menu.begin() + 2),
            (std::vector<std::string>{"allow-new", "allow-append"}));
  EXPECT_EQ(members("core:path").front(), "allow-resolve-directory");
  EXPECT_EQ(members("core:tray").back(), "allow-set-show-menu-on-left-click");
  const auto& window = members("core:window");
  EXPECT_EQ(window.front(), "allow-get-all-windows");
  EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
  // The window default group leaves these four out, even though core:window does have an
  // allow-close entry.
  for (const char* absent :
       {"allow-close", "allow-minimize", "allow-maximize", "allow-toggle-maximize"}) {
    EXPECT_EQ(std::count(window.begin(), window.end(), absent), 0) << absent;
  }
  const auto& webview = members("core:webview");
  // The webview group has the internal devtools toggle exactly once but not webview creation.
  EXPECT_EQ(std::count(webview.begin(), webview.end(), "allow-internal-toggle-devtools"), 1);
  EXPECT_EQ(std::count(webview.begin(), webview.end(), "allow-create-webview"), 0);
  EXPECT_EQ(members("deep-link"), std::vector<std::string>{"allow-get-current"});
  EXPECT_EQ(members("shell"), std::vector<std::string>{"allow-open"});
}

// Bare members name allow entries of their own manifest; only `core` names other manifests'
// groups, and each of those exists; no group names a deny entry.
TEST(PermissionCatalogue, GroupMembersResolve) {
  // Default groups hold two kinds of member. In "core" each member is "<manifest>:default";
  // elsewhere each is an allow identifier of the same manifest.
  for (const auto& [name, m] : catalogue()) {
    for (const std::string& member : m.default_group->members) {
      SCOPED_TRACE(name + " " + member);
      EXPECT_FALSE(member.starts_with("deny-"));
      if (name == "core") {
        // The ASSERT ends the whole test at the first core member that lacks the suffix.
        ASSERT_TRUE(member.ends_with(":default"));
        // ":default" is 8 characters, so "core:window:default" (19 characters) gives substr(0,
        // 11), which is "core:window".
        const std::string target = member.substr(0, member.size() - std::string(":default").size());
        EXPECT_EQ(catalogue().count(target), 1U);
      } else {
        EXPECT_TRUE(member.starts_with("allow-"));
        EXPECT_EQ(m.permissions.count(member), 1U);
      }
    }
  }
}

// catalogue_insert hands back the manifest it replaced, or nothing when the name was new.
// permission_map_insert does the same for entries.
TEST(PermissionCatalogue, InsertionsGiveBackWhatTheyDisplace) {
  app::PermissionCatalogue built;
  EXPECT_FALSE(app::catalogue_insert(built, "x", app::PermissionManifest{}).has_value());
  app::PermissionManifest second;
  // Json(1) marks the second manifest, so the test can tell which one ended up stored and which
  // one came back.
  second.global_scope_schema = app::Json(1);
  auto displaced = app::catalogue_insert(built, "x", std::move(second));
  ASSERT_TRUE(displaced.has_value());
  EXPECT_FALSE(displaced->global_scope_schema.has_value());
  EXPECT_EQ(built.at("x").global_scope_schema, app::Json(1));

  auto entry = [](const char* identifier) {
    app::PermissionEntry made;
    made.identifier = identifier;
    return made;
  };
  std::map<std::string, app::PermissionEntry> entries;
  // An empty optional converts to false, which shows that nothing was displaced on the first
  // insert.
  EXPECT_FALSE(app::permission_map_insert(entries, "allow-a", entry("first")));
  auto old = app::permission_map_insert(entries, "allow-a", entry("second"));
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->identifier, "first");
  EXPECT_EQ(entries.at("allow-a").identifier, "second");
}

// Rebuilding compares the manifest count, member lists and entry counts only, not the contents of
// the entries.
TEST(PermissionCatalogue, BuildingTwiceGivesTheSameCatalogue) {
  const app::PermissionCatalogue again = build_permission_catalogue();
  ASSERT_EQ(again.size(), catalogue().size());
  for (const auto& [name, m] : again) {
    EXPECT_EQ(m.default_group->members, catalogue().at(name).default_group->members) << name;
    EXPECT_EQ(m.permissions.size(), catalogue().at(name).permissions.size()) << name;
  }
}

}  // namespace
}  // namespace vex::context
