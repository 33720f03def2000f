// The navigation guard, asked the way the platform asks it: through the web view's navigation and
// the platform's dispatch, with a counting plugin placed first to see whether any hook was asked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <memory>
#include <string>

#include "context/hosts.hpp"
#include "tests/integration/shell_app.hpp"

namespace vex::shell {
namespace {

// The shell's builder with a plugin in front whose hook counts the navigations it is asked about
// and allows them all, so the decision stays the guard's.
app::AppBuilder builder_with_counter(std::shared_ptr<std::atomic<int>> asked) {
  app::AppBuilder builder = app::new_app_builder();
  app::PluginBuilder counter = app::new_plugin_builder("navigation-counter");
  app::set_navigation_hook(counter, [asked](const app::Webview&, const web::Url&) {
    ++*asked;
    return true;
  });
  app::add_plugin(builder, std::move(*app::build_plugin(std::move(counter))));
  const app::AppBuilder shell_builder = new_shell_app_builder();
  for (const auto& plugin : shell_builder.plugins()) app::add_plugin(builder, plugin);
  app::set_setup_hook(builder, setup_app);
  return builder;
}

struct NavigationRow {
  const char* name;
  std::string url;
  bool allowed;
  bool hooks_asked = true;
};

std::ostream& operator<<(std::ostream& out, const NavigationRow& row) {
  out << row.name << " " << row.url.substr(0, 80);
  if (row.url.size() > 80) out << "... (" << row.url.size() << " bytes)";
  return out;
}

class NavigationGuard : public ::testing::TestWithParam<NavigationRow> {
 protected:
  void SetUp() override {
    shell_.start(builder_with_counter(asked_));
    asked_->store(0);
  }
  testing::ShellApp shell_;
  std::shared_ptr<std::atomic<int>> asked_ = std::make_shared<std::atomic<int>>(0);
};

TEST_P(NavigationGuard, DecidesOnTheHostAlone) {
  ASSERT_FALSE(HasFatalFailure());
  const NavigationRow& row = GetParam();
  shell_.backend().window("main")->url = "https://vexlora.com/app/start";
  EXPECT_EQ(shell_.backend().navigate("main", row.url), row.allowed);
  EXPECT_EQ(asked_->load(), row.hooks_asked ? 1 : 0);
  // A refused navigation leaves the page where it was.
  EXPECT_TRUE(shell_.backend().window("main")->url ==
              (row.allowed ? row.url : "https://vexlora.com/app/start"))
      << "the window shows " << shell_.backend().window("main")->url.substr(0, 80);
}

const std::string hosted(context::hosted_url);
// Past the mebibyte the parser once refused on length alone.
const std::string past_a_mebibyte(1100U * 1024U, 'a');
const std::string two_mebibytes(2U << 20U, 'a');

INSTANTIATE_TEST_SUITE_P(
    Rows, NavigationGuard,
    ::testing::Values(
        NavigationRow{"hosted_application", hosted, true},
        NavigationRow{"hosted_application_other_page", hosted + "settings?tab=1#top", true},
        // URLs without a host.
        NavigationRow{"about_blank", "about:blank", false},
        NavigationRow{"data", "data:text/html,<p>hi</p>", false},
        NavigationRow{"blob", "blob:https://vexlora.com/0b6e4c1a-8d1f-4f51-9d3e-5d2c9a0c4a11",
                      false},
        NavigationRow{"mailto", "mailto:help@vexlora.com", false},
        NavigationRow{"tel", "tel:+15551234567", false},
        NavigationRow{"file_without_host", "file:///x", false},
        NavigationRow{"javascript", "javascript:alert(1)", false},
        // Domain suffixes.
        NavigationRow{"bare_database_domain", "https://supabase.co/", false},
        NavigationRow{"bare_sign_in_domain", "https://google.com/", false},
        NavigationRow{"database_project", "https://x.supabase.co/", true},
        NavigationRow{"database_project_deeper", "https://a.b.supabase.co/rest/v1", true},
        NavigationRow{"suffix_without_its_dot", "https://evilsupabase.co/", false},
        NavigationRow{"suffix_inside_a_longer_host", "https://x.supabase.co.evil.example/", false},
        NavigationRow{"sign_in_account_host", "https://accounts.google.com/o/oauth2/v2/auth", true},
        // Exact hosts.
        NavigationRow{"subdomain_of_exact_host", "https://foo.js.stripe.com/", false},
        NavigationRow{"exact_host_with_trailing_dot", "https://js.stripe.com./", false},
        NavigationRow{"exact_host_as_a_prefix", "https://js.stripe.com.evil.example/", false},
        NavigationRow{"exact_host_in_the_query", "https://evil.example/?next=js.stripe.com", false},
        NavigationRow{"exact_host_in_userinfo", "https://js.stripe.com@evil.example/", false},
        NavigationRow{"other_scheme", "http://js.stripe.com/", true},
        NavigationRow{"websocket_scheme", "wss://js.stripe.com/socket", true},
        NavigationRow{"other_port", "https://js.stripe.com:8443/", true},
        NavigationRow{"path_query_fragment", "https://js.stripe.com/v3/a.js?x=1&y=2#frag", true},
        NavigationRow{"userinfo", "https://user:secret@js.stripe.com/", true},
        NavigationRow{"non_special_scheme_lower_case", "foo://js.stripe.com/", true},
        // Case: the parser lower-cases the hosts of the special schemes only.
        NavigationRow{"upper_case_https", "https://JS.STRIPE.COM/", true},
        NavigationRow{"upper_case_http", "http://JS.STRIPE.COM/", true},
        NavigationRow{"upper_case_non_special", "foo://JS.STRIPE.COM/", false},
        NavigationRow{"unknown_host", "https://tracker.example.org/", false},
        NavigationRow{"ip_address", "http://203.0.113.7/", false},
        // Long addresses are decided on their host like any other.
        NavigationRow{"long_query_off_the_list", "http://evil.example/x/?" + past_a_mebibyte,
                      false},
        NavigationRow{"long_path_off_the_list", "https://evil.example/" + past_a_mebibyte, false},
        NavigationRow{"long_host_off_the_list", "https://" + past_a_mebibyte + ".example/", false},
        NavigationRow{"long_fragment_on_a_listed_host_name",
                      "https://evil.example/#js.stripe.com" + past_a_mebibyte, false},
        NavigationRow{"long_query_hosted", hosted + "?q=" + two_mebibytes, true},
        NavigationRow{"long_path_listed_host", "https://js.stripe.com/" + two_mebibytes, true},
        // Not a URL: refused without asking any hook.
        NavigationRow{"unparsable_no_scheme", "not a url", false, false},
        NavigationRow{"unparsable_bad_port", "https://js.stripe.com:99999/", false, false},
        NavigationRow{"unparsable_space_in_host", "https://exa mple.com/", false, false},
        NavigationRow{"unparsable_long", "https://exa mple.com/?" + past_a_mebibyte, false, false},
        NavigationRow{"empty", "", false, false}),
    [](const ::testing::TestParamInfo<NavigationRow>& row) { return std::string(row.param.name); });

// The web view is looked up before the address is read: any text, parsable or not, is allowed
// without asking for a web view the application does not manage, and refused for one it does.
TEST(NavigationGuardDispatch, UnmanagedWebViewIsAllowedWithoutAsking) {
  auto asked = std::make_shared<std::atomic<int>>(0);
  testing::ShellApp shell;
  ASSERT_NO_FATAL_FAILURE(shell.start(builder_with_counter(asked)));
  asked->store(0);
  for (const std::string& text : {std::string("about:blank"), std::string("not a url"),
                                  "http://evil.example/x/?" + past_a_mebibyte}) {
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_TRUE(app::dispatch_navigation(shell.app(), "not-a-webview", text));
    EXPECT_EQ(asked->load(), 0);
  }
  EXPECT_FALSE(app::dispatch_navigation(shell.app(), "main", "not a url"));
  EXPECT_EQ(asked->load(), 0);
  EXPECT_FALSE(app::dispatch_navigation(shell.app(), "main", "about:blank"));
  EXPECT_EQ(asked->load(), 1);
}

TEST(NavigationGuardDispatch, GuardIsAskedFirstAndItsRefusalStopsTheAsking) {
  // The counter now comes behind the shell's plugins: it hears only what the guard allowed.
  auto asked = std::make_shared<std::atomic<int>>(0);
  app::AppBuilder builder = new_shell_app_builder();
  app::PluginBuilder counter = app::new_plugin_builder("navigation-counter");
  app::set_navigation_hook(counter, [asked](const app::Webview&, const web::Url&) {
    ++*asked;
    return true;
  });
  app::add_plugin(builder, std::move(*app::build_plugin(std::move(counter))));
  testing::ShellApp shell;
  ASSERT_NO_FATAL_FAILURE(shell.start(std::move(builder)));
  EXPECT_EQ(asked->load(), 1);  // the first navigation of `main`
  EXPECT_FALSE(shell.backend().navigate("main", "https://tracker.example.org/"));
  EXPECT_EQ(asked->load(), 1);
  EXPECT_TRUE(shell.backend().navigate("main", "https://fonts.googleapis.com/css2"));
  EXPECT_EQ(asked->load(), 2);
}

bool under_a_suffix(std::string_view host) {
  for (std::string_view suffix : context::domain_suffixes) {
    if (host.ends_with(suffix)) return true;
  }
  return false;
}

// Over the whole shared table: every exact host and a host under every suffix is allowed; the same
// texts one byte off are not (unless a suffix covers them).
TEST(NavigationGuardTable, EveryEntryAndItsNearMisses) {
  for (std::string_view exact : context::exact_hosts) {
    SCOPED_TRACE(std::string(exact));
    const std::string host(exact);
    EXPECT_TRUE(is_host_allowed(host));
    EXPECT_FALSE(is_host_allowed(host + "."));
    EXPECT_EQ(is_host_allowed(host.substr(1)), under_a_suffix(host.substr(1)));
    EXPECT_FALSE(is_host_allowed(host.substr(0, host.size() - 1)));
    EXPECT_EQ(is_host_allowed("x" + host), under_a_suffix(host));
    std::string upper = host;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper != host) {
      EXPECT_FALSE(is_host_allowed(upper));
    }
  }
  for (std::string_view suffix : context::domain_suffixes) {
    SCOPED_TRACE(std::string(suffix));
    const std::string bare(suffix.substr(1));
    EXPECT_TRUE(is_host_allowed("a" + std::string(suffix)));
    EXPECT_FALSE(is_host_allowed(bare));
    EXPECT_FALSE(is_host_allowed("a" + bare));
    EXPECT_FALSE(is_host_allowed("a" + std::string(suffix) + "."));
  }
  EXPECT_FALSE(is_host_allowed(""));
}

// The six remote origins that may call bridge commands are all hosts the window may show.
TEST(NavigationGuardTable, EveryRemoteOriginHostIsAllowed) {
  for (std::string_view host : context::remote_origin_hosts) {
    SCOPED_TRACE(std::string(host));
    EXPECT_TRUE(is_host_allowed(host));
  }
}

}  // namespace
}  // namespace vex::shell
