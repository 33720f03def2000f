// Application events on the headless backend: names, delivery order, targets, and the page's
// listen / unlisten / emit commands through the real bridge.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/app_state.hpp"
#include "platform/app/event_registry.hpp"
#include "platform/app/events.hpp"
#include "tests/app/events_test_app.hpp"

namespace vex::app {
namespace {

using testing::TestApp;
using testing::TestAppOptions;

// Command keys handed to testing::granting so the page in "main" may call the event plugin's
// bridge commands. Tests that only use the native functions build TestApp without them.
const std::vector<std::string> event_commands = {"plugin:event|listen", "plugin:event|unlisten",
                                                 "plugin:event|emit", "plugin:event|emit_to"};

// Plain substring search over every evaluated script. It returns true at the first script that
// contains the text and false for an empty list. Tests use it to see that a page got a dispatch
// without pinning the whole script.
bool mentions(const std::vector<std::string>& scripts, std::string_view text) {
  for (const auto& script : scripts) {
    if (script.find(text) != std::string::npos) return true;
  }
  return false;
}

// ---- names -------------------------------------------------------------------------------------

struct NameCase {
  // Used as the gtest parameter name, so it must hold only letters, digits and underscores.
  const char* label;
  std::string name;
  // Whether validate_event_name is expected to return a value for this name.
  bool valid;
};

class EventNameTest : public ::testing::TestWithParam<NameCase> {};

// A name that is accepted comes back equal to the input, so validation refuses or passes a name
// but never rewrites it.
TEST_P(EventNameTest, AcceptsOnlyLettersDigitsAndFourMarks) {
  const auto& row = GetParam();
  auto result = validate_event_name(row.name);
  EXPECT_EQ(result.has_value(), row.valid);
  if (result) {
    EXPECT_EQ(*result, row.name);
  }
}

// Accepted names use only ASCII letters, digits and the four marks "-", "/", ":" and "_". The
// "every_mark" row covers all of them in one name. The "nul" row is built with an explicit length
// of 3, because a plain literal would end at the NUL. A two-byte non-ASCII letter, an empty name
// and a quote followed by code-like text are all refused.
INSTANTIATE_TEST_SUITE_P(
    Table, EventNameTest,
    ::testing::Values(NameCase{"deep_link_event", "deep-link://new-url", true},
                      NameCase{"relay_event", "vexlora-deep-link", true},
                      NameCase{"every_mark", "Az09-/:_", true}, NameCase{"one_letter", "x", true},
                      NameCase{"empty", "", false}, NameCase{"space", "new url", false},
                      NameCase{"dot", "a.b", false}, NameCase{"star", "a*", false},
                      NameCase{"newline", "a\n", false},
                      NameCase{"nul", std::string("a\0b", 3), false},
                      NameCase{"non_ascii_letter", "caf\xC3\xA9", false},
                      NameCase{"quote", "a\"b", false},
                      NameCase{"script_breakout", "x\");alert(1);//", false}),
    [](const auto& row_info) { return std::string(row_info.param.label); });

// Both emit entry points check the name before any delivery. "bad name" fails on its space, and
// the targeted emit fails on an empty name even with a default target.
TEST(EventNameTest, EmitRefusesAnInvalidName) {
  TestApp test;
  ASSERT_TRUE(test.built()) << test.build_error();
  EXPECT_FALSE(emit_app_event(test.app(), "bad name", nullptr).has_value());
  EXPECT_FALSE(emit_app_event_to(test.app(), EventTarget{}, "", nullptr).has_value());
}

// ---- delivery order ----------------------------------------------------------------------------

// An emit made inside a native listener reaches the pages at once, but its native deliveries wait
// until the outer delivery has run all of its own listeners.
TEST(EventDeliveryTest, EmitInsideNativeListenerReachesPagesAtOnceAndQueuesNativeListeners) {
  TestApp test(testing::granting(event_commands));
  ASSERT_TRUE(test.built()) << test.build_error();
  App& app = test.app();
  // A page listener for any target, with handler 7, makes each page-side delivery visible as a
  // script evaluated in "main".
  ASSERT_TRUE(test.invoke("plugin:event|listen",
                          {{"event", "inner"}, {"target", {{"kind", "Any"}}}, {"handler", 7}})
                  .has_value());
  // Drops whatever scripts the listen call produced, so the check inside the outer listener sees
  // only scripts evaluated after this point.
  test.take_scripts();

  std::vector<std::string> order;
  bool page_had_inner_during_outer = false;
  // The first outer listener emits "inner" and reads the page's script log before it returns.
  // Finding "inner" there shows that the page dispatch ran synchronously within the nested emit.
  listen_app_event(app, "outer", EventTarget{}, [&](Event) {
    order.push_back("outer-1 start");
    EXPECT_TRUE(emit_app_event(app, "inner", "from outer").has_value());
    page_had_inner_during_outer = mentions(test.backend().evaluated_scripts("main"), "\"inner\"");
    order.push_back("outer-1 end");
  });
  // Registered second, so "outer-2" is the outer delivery's last listener. The expected order puts
  // the native "inner" listener after it, not between "outer-1 start" and "outer-1 end".
  listen_app_event(app, "outer", EventTarget{}, [&](Event) { order.push_back("outer-2"); });
  listen_app_event(app, "inner", EventTarget{},
                   [&](Event event) { order.push_back("inner " + event.payload); });

  ASSERT_TRUE(emit_app_event(app, "outer", nullptr).has_value());
  EXPECT_TRUE(page_had_inner_during_outer);
  // A native listener receives the payload as JSON text, so the string "from outer" arrives with
  // its quotes: "inner \"from outer\"".
  EXPECT_EQ(order, (std::vector<std::string>{"outer-1 start", "outer-1 end", "outer-2",
                                             "inner \"from outer\""}));
}

// Each listener call emits n+1 and n+10 while n < 5. Traced breadth first: 1 queues 2 and 11; 2
// queues 3 and 12; 11 and 12 stop; 3 queues 4 and 13; 4 queues 5 and 14; 5 stops. Delivering each
// emit at once instead would give 1,2,3,4,5,14,13,12,11.
TEST(EventDeliveryTest, ChainedEmitsInsideListenersAreDeliveredInTheOrderMade) {
  TestApp test;
  ASSERT_TRUE(test.built()) << test.build_error();
  App& app = test.app();
  std::vector<int> seen;
  listen_app_event(app, "count", EventTarget{}, [&](Event event) {
    // The payload is JSON text, so a number arrives as its decimal digits and stoi reads it back.
    int n = std::stoi(event.payload);
    seen.push_back(n);
    if (n < 5) {
      EXPECT_TRUE(emit_app_event(app, "count", n + 1).has_value());
      EXPECT_TRUE(emit_app_event(app, "count", n + 10).has_value());
    }
  });
  ASSERT_TRUE(emit_app_event(app, "count", 1).has_value());
  // Breadth first: every emit of one delivery runs before those its listeners make.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 11, 3, 12, 4, 13, 5, 14}));
}

TEST(EventDeliveryTest, ListenerMayListenAndUnlistenWhileDelivering) {
  TestApp test;
  ASSERT_TRUE(test.built()) << test.build_error();
  App& app = test.app();
  int second_calls = 0;
  int late_calls = 0;
  // Captured by reference and assigned at the listen call below, before any emit. The first
  // listener therefore unlistens the real id, not 0.
  std::uint32_t second = 0;
  listen_app_event(app, "e", EventTarget{}, [&](Event) {
    unlisten_app_event(app, second);  // removed before its turn in this delivery
    listen_app_event(app, "e", EventTarget{}, [&](Event) { ++late_calls; });
  });
  // Registered after the listener that removes it, so removal during a delivery takes effect for
  // listeners that have not yet had their turn.
  second = listen_app_event(app, "e", EventTarget{}, [&](Event) { ++second_calls; });
  ASSERT_TRUE(emit_app_event(app, "e", nullptr).has_value());
  EXPECT_EQ(second_calls, 0);
  EXPECT_EQ(late_calls, 0);  // added during the delivery: hears the next one
  ASSERT_TRUE(emit_app_event(app, "e", nullptr).has_value());
  EXPECT_EQ(late_calls, 1);
}

// The throwing listener is registered first. The counting listener after it still runs, and the
// emit still reports success, so exceptions from one listener are contained per listener.
TEST(EventDeliveryTest, ThrowingListenerDoesNotStopTheOthers) {
  TestApp test;
  ASSERT_TRUE(test.built()) << test.build_error();
  int heard = 0;
  listen_app_event(test.app(), "e", EventTarget{},
                   [](Event) { throw std::runtime_error("listener fault"); });
  listen_app_event(test.app(), "e", EventTarget{}, [&](Event) { ++heard; });
  ASSERT_TRUE(emit_app_event(test.app(), "e", nullptr).has_value());
  EXPECT_EQ(heard, 1);
}

// Four threads each emit "outer" 250 times, giving 1000 outer calls. Each outer call emits one
// "inner", giving 1000 inner calls. The counters are atomic because listeners can run on any
// emitting thread.
TEST(EventDeliveryTest, ConcurrentEmitsFromManyThreadsLoseNothing) {
  TestApp test;
  ASSERT_TRUE(test.built()) << test.build_error();
  App& app = test.app();
  std::atomic<int> outer{0};
  std::atomic<int> inner{0};
  listen_app_event(app, "outer", EventTarget{}, [&](Event) {
    ++outer;
    // The emit result is marked nodiscard and is deliberately dropped here; the totals alone show
    // nothing was lost.
    static_cast<void>(emit_app_event(app, "inner", nullptr));
  });
  listen_app_event(app, "inner", EventTarget{}, [&](Event) { ++inner; });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 250; ++i) static_cast<void>(emit_app_event(app, "outer", i));
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(outer.load(), 1000);
  EXPECT_EQ(inner.load(), 1000);
}

// Each of 20 rounds adds one native listener and one page listener. Forty distinct ids means both
// kinds draw from one id sequence, and 0 is never handed out.
TEST(EventDeliveryTest, ListenerIdsAreUniqueAcrossNativeAndPageListeners) {
  TestApp test(testing::granting(event_commands));
  ASSERT_TRUE(test.built()) << test.build_error();
  std::set<std::uint32_t> ids;
  for (int i = 0; i < 20; ++i) {
    ids.insert(listen_app_event(test.app(), "e", EventTarget{}, [](Event) {}));
    auto page = test.invoke("plugin:event|listen",
                            {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", i}});
    // The page's listen command answers with the new listener id, not the handler number it was
    // given.
    ASSERT_TRUE(page.has_value()) << page.error().description;
    ids.insert(page->get<std::uint32_t>());
  }
  EXPECT_EQ(ids.size(), 40U);
  EXPECT_FALSE(ids.contains(0U));
}

// ---- targets -----------------------------------------------------------------------------------

struct TargetCase {
  const char* label;
  // The target the native listener is registered for.
  EventTarget registered;
  // The target the emit is addressed to.
  EventTarget emitted;
  // Whether target_matches must accept this pair, and so whether the listener hears a targeted
  // emit.
  bool reaches;
};

using Kind = EventTarget::Kind;

class EventTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(EventTargetTest, EmitToOneTargetReachesOnlyMatchingListeners) {
  const auto& row = GetParam();
  // Checks the matcher on its own first, then repeats the same case through a real registry.
  EXPECT_EQ(target_matches(row.registered, row.emitted), row.reaches);

  // The same through the registry: a native listener registered for `registered`.
  TestApp test;
  ASSERT_TRUE(test.built()) << test.build_error();
  int heard = 0;
  listen_app_event(test.app(), "e", row.registered, [&](Event) { ++heard; });
  // Worked counts: a matching row gives 1 here and 2 after the untargeted emit below; a
  // non-matching row gives 0, then 1.
  ASSERT_TRUE(emit_app_event_to(test.app(), row.emitted, "e", nullptr).has_value());
  EXPECT_EQ(heard, row.reaches ? 1 : 0);
  // An emit to all targets reaches it whatever its target.
  ASSERT_TRUE(emit_app_event(test.app(), "e", nullptr).has_value());
  EXPECT_EQ(heard, row.reaches ? 2 : 1);
}

// As the rows show: an `any` listener hears every emit, and an emit to `any` reaches an app
// listener. An app listener hears only app or any emits. Window and webview listeners need both
// the same kind and the same label. A webview_window listener hears window and webview emits with
// its label. An any_label target, on either side, matches a labelled kind with the same label, but
// never an app listener.
INSTANTIATE_TEST_SUITE_P(
    Table, EventTargetTest,
    ::testing::Values(
        TargetCase{"any_listener_hears_window", {Kind::any, ""}, {Kind::window, "main"}, true},
        TargetCase{"any_listener_hears_app", {Kind::any, ""}, {Kind::app, ""}, true},
        TargetCase{"app_listener_hears_app", {Kind::app, ""}, {Kind::app, ""}, true},
        TargetCase{"app_listener_misses_window", {Kind::app, ""}, {Kind::window, "main"}, false},
        TargetCase{
            "app_listener_misses_any_label", {Kind::app, ""}, {Kind::any_label, "main"}, false},
        TargetCase{"window_listener_misses_app", {Kind::window, "main"}, {Kind::app, ""}, false},
        TargetCase{"emit_to_any_reaches_app_listener", {Kind::app, ""}, {Kind::any, ""}, true},
        TargetCase{"window_hears_own_label", {Kind::window, "main"}, {Kind::window, "main"}, true},
        TargetCase{
            "window_misses_other_label", {Kind::window, "main"}, {Kind::window, "other"}, false},
        TargetCase{
            "window_misses_webview_emit", {Kind::window, "main"}, {Kind::webview, "main"}, false},
        TargetCase{
            "webview_misses_window_emit", {Kind::webview, "main"}, {Kind::window, "main"}, false},
        TargetCase{"webview_window_hears_window_emit",
                   {Kind::webview_window, "main"},
                   {Kind::window, "main"},
                   true},
        TargetCase{"webview_window_hears_webview_emit",
                   {Kind::webview_window, "main"},
                   {Kind::webview, "main"},
                   true},
        TargetCase{"any_label_emit_reaches_webview",
                   {Kind::webview, "main"},
                   {Kind::any_label, "main"},
                   true},
        TargetCase{"any_label_listener_hears_window",
                   {Kind::any_label, "main"},
                   {Kind::window, "main"},
                   true},
        TargetCase{"any_label_listener_misses_other",
                   {Kind::any_label, "main"},
                   {Kind::any_label, "x"},
                   false}),
    [](const auto& row_info) { return std::string(row_info.param.label); });

// ---- the page's commands -----------------------------------------------------------------------

TEST(PageEventTest, PageListenerGetsEmitsAsDispatchEventCallsUntilItUnlistens) {
  TestApp test(testing::granting(event_commands));
  ASSERT_TRUE(test.built()) << test.build_error();
  // The handler 4000000000 is above the signed 32-bit range yet fits an unsigned 32-bit value. The
  // expected script shows it passed through unchanged.
  auto id =
      test.invoke("plugin:event|listen",
                  {{"event", "news"}, {"target", {{"kind", "Any"}}}, {"handler", 4000000000U}});
  ASSERT_TRUE(id.has_value()) << id.error().description;
  test.take_scripts();

  // The payload holds a quote, a closing script tag and a multibyte sequence. In the expected text
  // only the quote is escaped; the tag and the multibyte bytes appear as they were.
  ASSERT_TRUE(
      emit_app_event(test.app(), "news", Json{{"text", "a\"b</script>\xE2\x80\xA8"}}).has_value());
  auto scripts = test.take_scripts();
  ASSERT_EQ(scripts.size(), 1U);
  // A page dispatch is one call to window.__vexloraBridge.dispatchEvent. It carries event, id,
  // handler and payload in that order, with id written as the JSON text of the listen answer.
  const std::string expected =
      "window.__vexloraBridge.dispatchEvent({\"event\":\"news\",\"id\":" + id->dump() +
      ",\"handler\":4000000000,\"payload\":{\"text\":\"a\\\"b</script>\xE2\x80\xA8\"}})";
  // Only the prefix is compared, so any text after the call's closing parenthesis is not checked.
  EXPECT_EQ(scripts[0].substr(0, expected.size()), expected);

  ASSERT_TRUE(
      test.invoke("plugin:event|unlisten", {{"event", "news"}, {"eventId", *id}}).has_value());
  ASSERT_TRUE(emit_app_event(test.app(), "news", 1).has_value());
  EXPECT_TRUE(test.take_scripts().empty());
}

// A payload string that is not valid UTF-8 is delivered with replacement characters: the emit
// neither fails nor throws.
TEST(PageEventTest, InvalidUtf8InAPayloadIsReplacedNotLost) {
  TestApp test(testing::granting(event_commands));
  ASSERT_TRUE(test.built()) << test.build_error();
  ASSERT_TRUE(test.invoke("plugin:event|listen",
                          {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 2}})
                  .has_value());
  // The native listener confirms that both native and page deliveries get the repaired text.
  std::vector<std::string> native;
  listen_app_event(test.app(), "e", EventTarget{},
                   [&](Event event) { native.push_back(event.payload); });
  test.take_scripts();
  // The second string ends with byte \xFF and a dangling \xC3. Each becomes one three-byte
  // replacement sequence, so "bad" is followed by two of them in both checks below.
  ASSERT_TRUE(emit_app_event(test.app(), "e", Json{"ok", std::string("bad\xFF\xC3")}).has_value());
  EXPECT_EQ(native, (std::vector<std::string>{"[\"ok\",\"bad\xEF\xBF\xBD\xEF\xBF\xBD\"]"}));
  EXPECT_TRUE(
      mentions(test.take_scripts(), "\"payload\":[\"ok\",\"bad\xEF\xBF\xBD\xEF\xBF\xBD\"]"));
}

TEST(PageEventTest, PageEmitReachesNativeListenersAndPageListeners) {
  TestApp test(testing::granting(event_commands));
  ASSERT_TRUE(test.built()) << test.build_error();
  std::vector<std::string> heard;
  // An app-target listener still hears the page's plain emit below, so that emit is not limited to
  // the calling window.
  listen_app_event(test.app(), "deep-link://new-url", EventTarget{EventTarget::Kind::app, ""},
                   [&](Event event) { heard.push_back(event.payload); });
  ASSERT_TRUE(
      test.invoke("plugin:event|listen",
                  {{"event", "deep-link://new-url"}, {"target", {{"kind", "Any"}}}, {"handler", 1}})
          .has_value());
  test.take_scripts();

  auto emitted = test.invoke(
      "plugin:event|emit",
      {{"event", "deep-link://new-url"}, {"payload", Json::array({"harrowmint://a", "x"})}});
  ASSERT_TRUE(emitted.has_value()) << emitted.error().description;
  // The emit command answers with JSON null on success.
  EXPECT_EQ(*emitted, nullptr);
  EXPECT_EQ(heard, (std::vector<std::string>{"[\"harrowmint://a\",\"x\"]"}));
  EXPECT_TRUE(mentions(test.take_scripts(), "\"payload\":[\"harrowmint://a\",\"x\"]"));

  // Without a payload the listeners get JSON null.
  ASSERT_TRUE(test.invoke("plugin:event|emit", {{"event", "deep-link://new-url"}}).has_value());
  // With no payload key, the native listener's text is "null".
  EXPECT_EQ(heard.back(), "null");
}

TEST(PageEventTest, PageEmitToOneTargetSkipsOtherTargets) {
  TestApp test(testing::granting(event_commands));
  ASSERT_TRUE(test.built()) << test.build_error();
  int app_heard = 0;
  int main_heard = 0;
  listen_app_event(test.app(), "e", EventTarget{EventTarget::Kind::app, ""},
                   [&](Event) { ++app_heard; });
  listen_app_event(test.app(), "e", EventTarget{EventTarget::Kind::window, "main"},
                   [&](Event) { ++main_heard; });
  // AnyLabel "main" reaches the window listener labelled "main" and skips the app listener,
  // matching the target table.
  ASSERT_TRUE(
      test.invoke("plugin:event|emit_to", {{"target", {{"kind", "AnyLabel"}, {"label", "main"}}},
                                           {"event", "e"},
                                           {"payload", 1}})
          .has_value());
  EXPECT_EQ(app_heard, 0);
  EXPECT_EQ(main_heard, 1);
}

TEST(PageEventTest, PageCannotRemoveANativeListener) {
  TestApp test(testing::granting(event_commands));
  ASSERT_TRUE(test.built()) << test.build_error();
  int heard = 0;
  auto native =
      listen_app_event(test.app(), "deep-link://new-url", EventTarget{}, [&](Event) { ++heard; });
  // The page's unlisten with a native listener's id still succeeds, yet the native listener keeps
  // hearing emits. Page unlisten only removes that page's own listeners.
  ASSERT_TRUE(
      test.invoke("plugin:event|unlisten", {{"event", "deep-link://new-url"}, {"eventId", native}})
          .has_value());
  ASSERT_TRUE(emit_app_event(test.app(), "deep-link://new-url", Json::array({"x"})).has_value());
  EXPECT_EQ(heard, 1);
}

TEST(PageEventTest, ListenersOfAPageAreForgottenWhenANewDocumentIsCommitted) {
  TestApp test(testing::granting(event_commands));
  ASSERT_TRUE(test.built()) << test.build_error();
  ASSERT_TRUE(test.invoke("plugin:event|listen",
                          {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 3}})
                  .has_value());
  test.take_scripts();
  // A new document committed in "main", even at another path under the same front end, drops every
  // page listener registered by the previous document.
  test.app().state().host().on_page_committed("main", "http://127.0.0.1:47999/app/other");
  ASSERT_TRUE(emit_app_event(test.app(), "e", nullptr).has_value());
  EXPECT_TRUE(test.take_scripts().empty());
}

// The backend reports every committed page; the listeners of the page it replaced go with it.
TEST(PageEventTest, ANavigationOfTheWebviewForgetsItsPageListeners) {
  TestApp test(testing::granting(event_commands));
  ASSERT_TRUE(test.built()) << test.build_error();
  ASSERT_TRUE(test.invoke("plugin:event|listen",
                          {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 3}})
                  .has_value());
  // Here the backend reports the commit itself. The scripts are taken after the navigation, so the
  // empty check below concerns only the emit.
  ASSERT_TRUE(test.backend().navigate("main", "http://127.0.0.1:47999/app/next"));
  test.take_scripts();
  ASSERT_TRUE(emit_app_event(test.app(), "e", nullptr).has_value());
  EXPECT_TRUE(test.take_scripts().empty());
}

TEST(PageEventTest, ListenersOfAClosedWebviewAreDropped) {
  TestApp test(testing::granting(event_commands));
  ASSERT_TRUE(test.built()) << test.build_error();
  ASSERT_TRUE(test.invoke("plugin:event|listen",
                          {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 3}})
                  .has_value());
  test.backend().close_by_user("main");
  ASSERT_TRUE(emit_app_event(test.app(), "e", nullptr).has_value());
  auto& registry = test.app().managed<EventRegistry>();
  // The registry's page table is read under page_lock, and the guard is held through the check.
  std::lock_guard guard(registry.page_lock);
  EXPECT_TRUE(registry.pages.empty());
}

struct BadArgsCase {
  const char* label;
  const char* command;
  Json args;
  // The exact error description the command must answer with.
  std::string error;
};

class PageEventArgsTest : public ::testing::TestWithParam<BadArgsCase> {};

TEST_P(PageEventArgsTest, BadArgumentsAreClearErrors) {
  const auto& row = GetParam();
  TestApp test(testing::granting(event_commands));
  ASSERT_TRUE(test.built()) << test.build_error();
  // Each row targets one command of the event plugin, named without its "plugin:event|" prefix.
  auto answer = test.invoke(std::string("plugin:event|") + row.command, row.args);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().description, row.error);
}

// A valid target shared by the rows, so each row fails only on the argument it names.
const Json any_target = {{"kind", "Any"}};

// Every description follows "invalid args `key` for command `name`: reason". The handler range 0
// to 4294967295 is the unsigned 32-bit range, and a text "1" is refused rather than converted.
// Window targets need a label, an unknown kind is named in the error, and a target given as text
// is refused for not being an object.
INSTANTIATE_TEST_SUITE_P(
    Table, PageEventArgsTest,
    ::testing::Values(
        BadArgsCase{"listen_without_handler",
                    "listen",
                    {{"event", "e"}, {"target", any_target}},
                    "invalid args `handler` for command `listen`: missing required key"},
        BadArgsCase{"listen_negative_handler",
                    "listen",
                    {{"event", "e"}, {"target", any_target}, {"handler", -1}},
                    "invalid args `handler` for command `listen`: expected a whole number from 0 "
                    "to 4294967295, found -1"},
        BadArgsCase{"listen_text_handler",
                    "listen",
                    {{"event", "e"}, {"target", any_target}, {"handler", "1"}},
                    "invalid args `handler` for command `listen`: expected a whole number from 0 "
                    "to 4294967295, found \"1\""},
        BadArgsCase{"listen_bad_name",
                    "listen",
                    {{"event", "a b"}, {"target", any_target}, {"handler", 1}},
                    "invalid args `event` for command `listen`: invalid event name `a b`: only "
                    "letters, digits, "
                    "\"-\", \"/\", \":\" and \"_\" are allowed"},
        BadArgsCase{"listen_without_target",
                    "listen",
                    {{"event", "e"}, {"handler", 1}},
                    "invalid args `target` for command `listen`: missing required key"},
        BadArgsCase{"listen_unknown_kind",
                    "listen",
                    {{"event", "e"}, {"target", {{"kind", "Tray"}}}, {"handler", 1}},
                    "invalid args `target` for command `listen`: unknown event target kind `Tray`"},
        BadArgsCase{"listen_window_without_label",
                    "listen",
                    {{"event", "e"}, {"target", {{"kind", "Window"}}}, {"handler", 1}},
                    "invalid args `target` for command `listen`: an event target of kind `Window` "
                    "needs a `label` text"},
        BadArgsCase{"unlisten_without_id",
                    "unlisten",
                    {{"event", "e"}},
                    "invalid args `eventId` for command `unlisten`: missing required key"},
        BadArgsCase{"emit_without_event",
                    "emit",
                    {{"payload", 1}},
                    "invalid args `event` for command `emit`: missing required key"},
        BadArgsCase{"emit_number_event",
                    "emit",
                    {{"event", 5}},
                    "invalid args `event` for command `emit`: expected a string, found number"},
        BadArgsCase{
            "emit_to_target_text",
            "emit_to",
            {{"event", "e"}, {"target", "main"}},
            "invalid args `target` for command `emit_to`: an event target must be an object"}),
    [](const auto& row_info) { return std::string(row_info.param.label); });

}  // namespace
}  // namespace vex::app
