// The finished record as build_application_context gives it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <iterator>
#include <set>

#include "context/context_thread.hpp"
#include "context/embedded_assets.hpp"
#include "shared_context.hpp"

namespace vex::context {
namespace {

using testing::shared_context;

// A 16 x 16 RGBA picture is 16*16*4 = 1024 bytes. Every fourth byte, the alpha, must be 255. The
// distinct RGB triples are gathered in a set, and their count of 151 pins the picture's content.
TEST(ApplicationContext, DefaultWindowIconIsAnOpaqueSixteenBySixteenPicture) {
  const auto& icon = shared_context().default_window_icon;
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 16U);
  EXPECT_EQ(icon->height, 16U);
  const auto bytes = icon->bytes();
  ASSERT_EQ(bytes.size(), 1024U);
  std::set<std::array<std::uint8_t, 3>> colours;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    EXPECT_EQ(bytes[i + 3], 255) << "pixel " << i / 4 << " is not opaque";
    colours.insert({bytes[i], bytes[i + 1], bytes[i + 2]});
  }
  EXPECT_EQ(colours.size(), 151U);
  // Borrowed static data, not a copy made for this context.
  EXPECT_TRUE(std::holds_alternative<std::span<const std::uint8_t>>(icon->rgba));
}

// The context carries no bytes for an application icon; only the default window icon is set.
TEST(ApplicationContext, HasNoApplicationIconBytes) {
  EXPECT_FALSE(shared_context().application_icon_bytes.has_value());
}

// Order matters: the core script comes first, then deep link, then shell, and none of the three
// sources may be empty.
TEST(ApplicationContext, PageScriptsAreCoreThenDeepLinkThenShell) {
  const auto& scripts = shared_context().global_api_scripts;
  ASSERT_TRUE(scripts.has_value());
  ASSERT_EQ(scripts->size(), 3U);
  EXPECT_EQ((*scripts)[0].name, "vexlora://core.js");
  EXPECT_EQ((*scripts)[1].name, "vexlora://deep_link.js");
  EXPECT_EQ((*scripts)[2].name, "vexlora://shell.js");
  for (const auto& script : *scripts) EXPECT_FALSE(script.source.empty()) << script.name;
}

// Each script must equal its file under context/scripts, which is reached by going up two levels
// from the test data directory. Reading in binary mode keeps line endings untranslated, so the
// comparison is byte for byte.
TEST(ApplicationContext, PageScriptsAreTheFilesEmbeddedByteForByte) {
  const auto& scripts = *shared_context().global_api_scripts;
  const char* files[] = {"core.js", "deep_link.js", "shell.js"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(files[i]);
    std::ifstream in(std::string(VEXLORA_TEST_DATA_DIR) + "/../../context/scripts/" + files[i],
                     std::ios::binary);
    ASSERT_TRUE(in.good());
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(scripts[i].source, text.str());
  }
}

// The numeric package version 1.1.0 must agree with the configuration's version string, and the
// display name with the configuration's display name.
TEST(ApplicationContext, PackageMetadata) {
  const auto& package = shared_context().package_metadata;
  EXPECT_EQ(package.display_name, "VEXLORA");
  EXPECT_EQ(package.authors, "VEXLORA");
  EXPECT_EQ(package.description, "VEXLORA Desktop App");
  EXPECT_EQ(package.package_name, "vexlora-desktop");
  EXPECT_EQ(package.version.major, 1U);
  EXPECT_EQ(package.version.minor, 1U);
  EXPECT_EQ(package.version.patch, 0U);
  EXPECT_TRUE(package.version.pre_release.empty());
  EXPECT_TRUE(package.version.build_metadata.empty());
  EXPECT_EQ(shared_context().configuration.display_name, "VEXLORA");
  EXPECT_EQ(shared_context().configuration.version, "1.1.0");
}

// The authority holds 12 catalogue entries and 93 allowed keys; every other table is empty.
// global_scope_cache must still be non-null, holding no scopes.
TEST(ApplicationContext, AuthorityHoldsTheCatalogueAndTheAllowedTableOnly) {
  const auto& authority = shared_context().command_authority;
  EXPECT_EQ(authority.catalogue.size(), 12U);
  EXPECT_EQ(authority.allowed.size(), 93U);
  EXPECT_TRUE(authority.denied.empty());
  EXPECT_TRUE(authority.command_scopes.empty());
  EXPECT_TRUE(authority.global_scopes.empty());
  EXPECT_TRUE(authority.scope_cache.empty());
  ASSERT_NE(authority.global_scope_cache, nullptr);
  EXPECT_TRUE(authority.global_scope_cache->scopes.empty());
  EXPECT_FALSE(authority.has_app_permissions);
}

// Several spellings of an index path, including the empty key, find neither an asset nor policy
// hashes.
TEST(ApplicationContext, AssetStoreIsEmpty) {
  const auto& store = shared_context().asset_store;
  ASSERT_NE(store, nullptr);
  for (const char* key : {"index.html", "/index.html", "", "app/index.html"}) {
    EXPECT_FALSE(store->assets_lookup(key).has_value()) << key;
    EXPECT_TRUE(store->assets_policy_hashes(key).empty()) << key;
  }
  EXPECT_TRUE(store->assets_list().empty());
}

// The thread body passes the asset store through: the store in the context is the value given,
// moved in, not an empty one made on the way.
TEST(ContextThread, RunContextBuilderKeepsTheAssetStoreItWasGiven) {
  // The hash array is static, so the string_view the store keeps still points at live characters
  // after run_context_builder returns.
  static constexpr std::string_view hashes[] = {"'sha256-abc='"};
  EmbeddedAssets assets;
  assets.script_hashes = hashes;
  app::ApplicationContext context = run_context_builder(assets);
  ASSERT_NE(context.asset_store, nullptr);
  const auto policy = context.asset_store->assets_policy_hashes("index.html");
  ASSERT_EQ(policy.size(), 1U);
  // Comparing data() pointers, not text, shows the store refers to these same characters rather
  // than to a copy.
  EXPECT_EQ(policy[0].data(), hashes[0].data());
  // The builder also produces the same 93-key allow list as the shared context.
  EXPECT_EQ(context.command_authority.allowed.size(), 93U);
}

}  // namespace
}  // namespace vex::context
