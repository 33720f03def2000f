// How the bridge decides a page's call, driven through the entry the backend calls
// (AppState::on_bridge_message) on the headless backend: the calling document's address classes
// the call as local or remote, the allow-list decides it, and only then is the plugin looked up.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/app.hpp"
#include "platform/app/command_authority.hpp"
#include "platform/app/plugins/channel.hpp"
#include "platform/backend/headless/headless_backend.hpp"
#include "tests/app/commands_test_app.hpp"

namespace vex::app {
namespace {

using commands_testing::CommandsApp;

constexpr const char* front_end = "http://127.0.0.1:47998/app/";
constexpr const char* product_name = "Rules Test";

// The allow-list of these tests, each key granted to the window "main":
//   plugin:app|name         local calls only
//   plugin:app|version      local calls, and remote calls from https://fonts.example and from
//                           http://127.0.0.1:47999 (the front end's host on another port)
//   plugin:nosuch|thing     local calls only; no plugin "nosuch" exists
//   plugin:app|no_command   local calls only; the plugin "app" has no such command
CommandAuthority rules_authority() {
  auto grant = [](OriginRule origin) {
    auto glob = compile_label_glob("main");
    EXPECT_TRUE(glob.has_value());
    return CommandGrant{.scope_id = std::nullopt,
                        .window_patterns = {*glob},
                        .webview_patterns = {},
                        .origin = std::move(origin)};
  };
  auto remote = [&](const char* pattern) {
    auto parsed = parse_origin_pattern(pattern);
    EXPECT_TRUE(parsed.has_value()) << pattern;
    return grant(OriginRemote{*parsed});
  };
  CommandGrantTables tables;
  static_cast<void>(grant_table_insert(tables.allowed, "plugin:app|name", {grant(OriginLocal{})}));
  static_cast<void>(grant_table_insert(tables.allowed, "plugin:app|version",
                                       {grant(OriginLocal{}), remote("https://fonts.example/*"),
                                        remote("http://127.0.0.1:47999/*")}));
  static_cast<void>(
      grant_table_insert(tables.allowed, "plugin:nosuch|thing", {grant(OriginLocal{})}));
  static_cast<void>(
      grant_table_insert(tables.allowed, "plugin:app|no_command", {grant(OriginLocal{})}));
  return build_command_authority(PermissionCatalogue{}, std::move(tables));
}

// The commands tests' application, under the allow-list above.
CommandsApp rules_app() {
  return CommandsApp(rules_authority(), [](WindowDefinition&, ShellConfiguration& configuration) {
    configuration.display_name = product_name;
    configuration.version = "1.2.3";
  });
}

// One call: from the document at `page`, the command `command`; args {} unless `channel` asks for
// data queued under a fresh channel id. The answer is the value's JSON text, or "error: " + text.
struct CallRule {
  const char* name;
  const char* page;
  const char* command;
  bool channel;
  const char* answer;
};

constexpr const char* local_page = "http://127.0.0.1:47998/app/";

// clang-format off
const CallRule call_rules[] = {
  // The channel-data fetch is never refused, whoever asks.
  {"ChannelFetchFromTheFrontEnd",          local_page,                        "plugin:vexlora-channel|fetch", true, R"({"queued":true})"},
  {"ChannelFetchFromAnUngrantedPage",      "https://ungranted.example/x",     "plugin:vexlora-channel|fetch", true, R"({"queued":true})"},
  {"ChannelFetchFromAnEmptyAddress",       "",                                "plugin:vexlora-channel|fetch", true, R"({"queued":true})"},
  // A name without "plugin:" is not checked (the application defines no permissions) and finds no
  // command of the application's own, wherever the call comes from.
  {"UnprefixedFromTheFrontEnd",            local_page,                        "minimize",            false, "error: Command minimize not found"},
  {"UnprefixedFromAnUngrantedPage",        "https://ungranted.example/x",     "minimize",            false, "error: Command minimize not found"},
  {"UnprefixedFromAnUnparsableAddress",    "http://exa mple.com/",            "minimize",            false, "error: Command minimize not found"},
  {"PrefixWithoutTheColonIsUnprefixed",    "",                                "plugin|app|name",     false, "error: Command plugin|app|name not found"},
  // Local: the front end's scheme, host and port; path, query and fragment do not matter.
  {"LocalOnAnotherPath",                   "http://127.0.0.1:47998/other/page?q=1#f", "plugin:app|name", false, R"("Rules Test")"},
  {"OtherSchemeIsRemote",                  "https://127.0.0.1:47998/app/",    "plugin:app|name",     false, "error: Command plugin:app|name not allowed by ACL"},
  {"OtherHostIsRemote",                    "http://localhost:47998/app/",     "plugin:app|name",     false, "error: Command plugin:app|name not allowed by ACL"},
  {"OtherPortIsRemote",                    "http://127.0.0.1:47999/app/",     "plugin:app|name",     false, "error: Command plugin:app|name not allowed by ACL"},
  {"DefaultPortIsRemote",                  "http://127.0.0.1/app/",           "plugin:app|name",     false, "error: Command plugin:app|name not allowed by ACL"},
  // Remote: admitted only where a remote origin grants it.
  {"OtherPortGrantedAsRemote",             "http://127.0.0.1:47999/app/",     "plugin:app|version",  false, R"("1.2.3")"},
  {"GrantedRemoteOrigin",                  "https://fonts.example/css?x=1",   "plugin:app|version",  false, R"("1.2.3")"},
  {"GrantedRemoteHostOverHttp",            "http://fonts.example/css",        "plugin:app|version",  false, "error: Command plugin:app|version not allowed by ACL"},
  {"UngrantedRemoteOrigin",                "https://ungranted.example/x",     "plugin:app|version",  false, "error: Command plugin:app|version not allowed by ACL"},
  // No address, or one that does not parse: refused.
  {"EmptyAddressIsRefused",                "",                                "plugin:app|version",  false, "error: Command plugin:app|version not allowed by ACL"},
  {"UnparsableAddressIsRefused",           "http://exa mple.com/",            "plugin:app|version",  false, "error: Command plugin:app|version not allowed by ACL"},
  {"RelativeAddressIsRefused",             "/app/",                           "plugin:app|version",  false, "error: Command plugin:app|version not allowed by ACL"},
  // The allow-list answers before the plugin is looked up: a page cannot learn which plugins or
  // commands exist from calls it is not granted.
  {"UnknownPluginUngrantedKey",            local_page,                        "plugin:nosuch|other", false, "error: Command plugin:nosuch|other not allowed by ACL"},
  {"UnknownPluginGrantedKeyFromElsewhere", "https://ungranted.example/x",     "plugin:nosuch|thing", false, "error: Command plugin:nosuch|thing not allowed by ACL"},
  {"UnknownPluginGrantedKey",              local_page,                        "plugin:nosuch|thing", false, "error: plugin nosuch not found"},
  {"UnknownCommandUngrantedKey",           local_page,                        "plugin:app|other",    false, "error: Command plugin:app|other not allowed by ACL"},
  {"UnknownCommandGrantedKey",             local_page,                        "plugin:app|no_command", false, "error: Command no_command not found"},
};
// clang-format on

void PrintTo(const CallRule& rule, std::ostream* out) { *out << rule.name; }

class BridgeCallRules : public ::testing::TestWithParam<CallRule> {};

TEST_P(BridgeCallRules, ClassedByTheSendersAddressThenCheckedThenRouted) {
  const CallRule& rule = GetParam();
  CommandsApp rules = rules_app();
  ASSERT_TRUE(rules.built());
  Json args = Json::object();
  if (rule.channel) args["id"] = queue_channel_data(rules.app(), Json{{"queued", true}});
  const Json message = {{"cmd", rule.command}, {"args", args}};
  auto answer = rules.backend().call("main", message.dump(), std::string_view(rule.page));
  const std::string got = answer ? answer->dump() : "error: " + answer.error().description;
  EXPECT_EQ(got, rule.answer) << rule.command << " from `" << rule.page << "`";
}

INSTANTIATE_TEST_SUITE_P(Table, BridgeCallRules, ::testing::ValuesIn(call_rules),
                         [](const ::testing::TestParamInfo<CallRule>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace vex::app
