// resolve_command_access against the application's own authority, and the pattern operations.
#include <gtest/gtest.h>

#include "platform/app/command_authority.hpp"
#include "shared_context.hpp"

namespace vex::app {
namespace {

const CommandAuthority& authority() { return context::testing::shared_context().command_authority; }

std::optional<std::vector<CommandGrant>> remote_call(std::string_view key, std::string_view page,
                                                     std::string_view window = "main",
                                                     std::string_view webview = "main") {
  auto url = web::parse_url(page);
  EXPECT_TRUE(url) << page;
  if (!url) return std::nullopt;
  return resolve_command_access(authority(), key, window, webview,
                                CallOrigin{CallOriginRemote{&*url}});
}

std::optional<std::vector<CommandGrant>> local_call(std::string_view key,
                                                    std::string_view window = "main",
                                                    std::string_view webview = "main") {
  return resolve_command_access(authority(), key, window, webview, CallOrigin{CallOriginLocal{}});
}

TEST(ResolveCommandAccess, LocalCallInMainGetsTheLocalEntries) {
  auto minimize = local_call("plugin:window|minimize");
  ASSERT_TRUE(minimize.has_value());
  ASSERT_EQ(minimize->size(), 1U);
  EXPECT_TRUE(std::holds_alternative<OriginLocal>((*minimize)[0].origin));
  auto title = local_call("plugin:window|title");
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(title->size(), 2U) << "one local entry per copy of the standard grant";
}

TEST(ResolveCommandAccess, NotListedIsRefusedFromEverywhere) {
  for (const char* key :
       {"plugin:window|set_title", "plugin:shell|execute", "plugin:window|create",
        "plugin:webview|create_webview_window", "minimize", "", "plugin:window|minimize "}) {
    EXPECT_FALSE(local_call(key)) << key;
    EXPECT_FALSE(remote_call(key, "https://vexlora.com/app/")) << key;
  }
}

struct PageCase {
  const char* name;
  const char* page;
  bool admitted;
};

class RemotePage : public ::testing::TestWithParam<PageCase> {};

TEST_P(RemotePage, MinimizeFromThisPage) {
  const PageCase& c = GetParam();
  auto decision = remote_call("plugin:window|minimize", c.page);
  EXPECT_EQ(decision.has_value(), c.admitted) << c.page;
  if (decision) {
    ASSERT_EQ(decision->size(), 1U);
    EXPECT_TRUE(std::holds_alternative<OriginRemote>((*decision)[0].origin));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Origins, RemotePage,
    ::testing::Values(
        // The six remote origins, any path, query or fragment.
        PageCase{"hosted_site", "https://vexlora.com/pricing?plan=pro#faq", true},
        PageCase{"hosted_site_root_without_path", "https://vexlora.com", true},
        PageCase{"database_project", "https://kvxlrqhzpwmtdnoaebcy.supabase.co/auth/v1/callback",
                 true},
        PageCase{"font_stylesheets", "https://fonts.googleapis.com/css2?family=Inter", true},
        PageCase{"font_files", "https://fonts.gstatic.com/s/inter/v1/a.woff2", true},
        PageCase{"payment_scripts", "https://js.stripe.com/v3/", true},
        PageCase{"sign_in_accounts", "https://accounts.google.com/o/oauth2/v2/auth?client_id=x#y",
                 true},
        // The URL parser gives hosts in lower case and drops the default port.
        PageCase{"host_in_upper_case", "https://VEXLORA.COM/app/", true},
        PageCase{"explicit_default_port", "https://vexlora.com:443/app/", true},
        PageCase{"user_info_before_the_host", "https://someone@vexlora.com/app/", true},
        // Look-alikes and near misses.
        PageCase{"name_as_user_info", "https://vexlora.com@evil.example/", false},
        PageCase{"name_as_subdomain_of_another", "https://vexlora.com.evil.example/", false},
        PageCase{"name_as_suffix", "https://evilvexlora.com/", false},
        PageCase{"subdomain", "https://www.vexlora.com/", false},
        PageCase{"another_port", "https://vexlora.com:8443/app/", false},
        PageCase{"plain_http", "http://vexlora.com/app/", false},
        PageCase{"secure_websocket_scheme", "wss://vexlora.com/app/", false},
        PageCase{"trailing_dot", "https://vexlora.com./app/", false},
        PageCase{"encoded_dot", "https://vexlora%2Ecom/app/",
                 true},  // %2E decodes to "." in a host
        PageCase{"another_database_project", "https://other.supabase.co/", false},
        PageCase{"payment_checkout_is_navigable_but_no_origin",
                 "https://checkout.stripe.com/pay/cs_1", false},
        PageCase{"another_sign_in_host", "https://myaccount.google.com/", false},
        PageCase{"opaque_page", "data:text/html,<p>vexlora.com</p>", false},
        PageCase{"file_page", "file:///vexlora.com/app/index.html", false}),
    [](const ::testing::TestParamInfo<PageCase>& row) { return std::string(row.param.name); });

TEST(ResolveCommandAccess, RemoteCallGetsTheMatchingEntryOfEveryCopy) {
  auto listen = remote_call("plugin:event|listen", "https://fonts.gstatic.com/x");
  ASSERT_TRUE(listen.has_value());
  ASSERT_EQ(listen->size(), 3U);
  for (const auto& entry : *listen) {
    EXPECT_EQ(std::get<OriginRemote>(entry.origin).pattern.source_text,
              "https://fonts.gstatic.com/*");
  }
}

TEST(ResolveCommandAccess, OnlyTheWindowMainIsAdmitted) {
  EXPECT_FALSE(local_call("plugin:window|minimize", "settings", "main"));
  EXPECT_FALSE(local_call("plugin:window|minimize", "Main", "main"));
  EXPECT_FALSE(local_call("plugin:window|minimize", "main2", "main2"));
  EXPECT_FALSE(local_call("plugin:window|minimize", "", ""));
  EXPECT_FALSE(remote_call("plugin:window|minimize", "https://vexlora.com/", "other", "main"));
  // The web view's label does not matter: no entry names one.
  EXPECT_TRUE(local_call("plugin:window|minimize", "main", "anything"));
}

TEST(ResolveCommandAccess, LocalEntriesDoNotAdmitRemoteCallsNorTheOtherWayRound) {
  auto remote = remote_call("plugin:window|minimize", "https://vexlora.com/app/");
  ASSERT_TRUE(remote.has_value());
  for (const auto& entry : *remote) EXPECT_FALSE(std::holds_alternative<OriginLocal>(entry.origin));
  auto local = local_call("plugin:window|minimize");
  ASSERT_TRUE(local.has_value());
  for (const auto& entry : *local) EXPECT_TRUE(std::holds_alternative<OriginLocal>(entry.origin));
  // A remote call without a page address is admitted by nothing.
  EXPECT_FALSE(resolve_command_access(authority(), "plugin:window|minimize", "main", "main",
                                      CallOrigin{CallOriginRemote{nullptr}}));
}

// ---- a denial wins
// -------------------------------------------------------------------------------

CommandGrant entry_for(OriginRule origin, const char* window) {
  CommandGrant entry;
  auto glob = compile_label_glob(window);
  EXPECT_TRUE(glob);
  entry.window_patterns.push_back(std::move(*glob));
  entry.origin = std::move(origin);
  return entry;
}

TEST(ResolveCommandAccess, ADenialThatCoversTheCallWins) {
  CommandGrantTables tables;
  std::vector<CommandGrant> granted;
  granted.push_back(entry_for(OriginLocal{}, "*"));
  (void)grant_table_insert(tables.allowed, "plugin:x|y", std::move(granted));
  std::vector<CommandGrant> denied;
  denied.push_back(entry_for(OriginLocal{}, "secondary-*"));
  (void)grant_table_insert(tables.denied, "plugin:x|y", std::move(denied));
  const CommandAuthority built = build_command_authority(PermissionCatalogue{}, std::move(tables));

  const CallOrigin local{CallOriginLocal{}};
  EXPECT_TRUE(resolve_command_access(built, "plugin:x|y", "main", "main", local));
  EXPECT_FALSE(resolve_command_access(built, "plugin:x|y", "secondary-1", "secondary-1", local));
  auto page = web::parse_url("https://vexlora.com/");
  ASSERT_TRUE(page);
  // The denial covers local calls only; a remote call is refused because nothing grants it.
  EXPECT_FALSE(resolve_command_access(built, "plugin:x|y", "main", "main",
                                      CallOrigin{CallOriginRemote{&*page}}));
}

TEST(BuildCommandAuthority, ScopeCacheFollowsTheCommandScopes) {
  CommandGrantTables tables;
  tables.command_scopes.emplace(7, Json("seven"));
  tables.command_scopes.emplace(2, Json("two"));
  tables.has_app_permissions = true;
  const CommandAuthority built = build_command_authority(PermissionCatalogue{}, std::move(tables));
  ASSERT_EQ(built.scope_cache.size(), 2U);
  EXPECT_EQ(built.scope_cache.begin()->first, 2U);
  EXPECT_EQ(built.scope_cache.at(7), Json("seven"));
  EXPECT_TRUE(built.has_app_permissions);
}

// ---- the pattern operations
// ----------------------------------------------------------------------

TEST(ParseOriginPattern, EmptyPathQueryAndFragmentBecomeWildcards) {
  struct Case {
    const char* pattern;
    const char* page;
    bool matches;
  };
  const Case cases[] = {
      {"https://example.com/*", "https://example.com/a/b?c=d#e", true},
      {"https://example.com/", "https://example.com/a/b?c=d#e", true},
      {"https://example.com", "https://example.com/deep/path", true},
      {"https://example.com/app", "https://example.com/app?x=1#y", true},
      {"https://example.com/app", "https://example.com/app/x", false},
      {"https://example.com/*", "https://example.org/", false},
      {"https://*.example.com/*", "https://a.example.com/", true},
      {"https://*.example.com/*", "https://example.com/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " against " + c.page);
    auto pattern = parse_origin_pattern(c.pattern);
    ASSERT_TRUE(pattern) << pattern.error().description;
    EXPECT_EQ(pattern->source_text, c.pattern);
    auto page = web::parse_url(c.page);
    ASSERT_TRUE(page);
    EXPECT_EQ(pattern->matcher->test(*page), c.matches);
  }
}

TEST(ParseOriginPattern, MalformedPatternNamesItself) {
  auto pattern = parse_origin_pattern("https://exa{mple.com/*");
  ASSERT_FALSE(pattern);
  EXPECT_NE(pattern.error().description.find("`https://exa{mple.com/*`"), std::string::npos)
      << pattern.error().description;
}

TEST(CompileLabelGlob, MainAdmitsMainOnly) {
  auto main = compile_label_glob("main");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->source_text, "main");
  EXPECT_TRUE(main->matcher->matches("main"));
  for (const char* other : {"", "mai", "main2", "MAIN", " main", "xmain"})
    EXPECT_FALSE(main->matcher->matches(other)) << other;
  auto broken = compile_label_glob("[main");
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().description.find("`[main`"), std::string::npos);
}

}  // namespace
}  // namespace vex::app
