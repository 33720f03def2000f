// The deep-link relay: what reaches the pages and the native listeners of "vexlora-deep-link" for a
// "deep-link://new-url" payload.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/integration/shell_app.hpp"

namespace vex::shell {
namespace {

using app::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Payloads that reach a native listener of one event name.
struct Heard {
  std::mutex lock;
  std::vector<std::string> payloads;
  std::vector<std::string> taken() {
    std::lock_guard guard(lock);
    return payloads;
  }
};

class DeepLinkRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(shell_.start(new_shell_app_builder()));
    static_cast<void>(
        app::listen_app_event(shell_.app(), std::string(relay_event),
                              app::EventTarget{.kind = app::EventTarget::Kind::any, .label = {}},
                              [heard = heard_](app::Event event) {
                                std::lock_guard guard(heard->lock);
                                heard->payloads.push_back(std::move(event.payload));
                              }));
  }
  // The page of `main` listens for the relay's event, as the page API does.
  void page_listens() {
    auto listened = shell_.backend().invoke(
        "main", "plugin:event|listen",
        {{"event", relay_event}, {"target", {{"kind", "Any"}}}, {"handler", 7}});
    ASSERT_TRUE(listened.has_value()) << listened.error().description;
  }
  std::vector<std::string> page_dispatches() {
    std::vector<std::string> found;
    for (auto& script : shell_.backend().evaluated_scripts("main")) {
      if (script.find("\"event\":\"vexlora-deep-link\"") != std::string::npos)
        found.push_back(script);
    }
    return found;
  }

  testing::ShellApp shell_;
  std::shared_ptr<Heard> heard_ = std::make_shared<Heard>();
};

struct RelayRow {
  const char* name;
  std::string payload;                 // the "deep-link://new-url" payload text
  std::optional<std::string> relayed;  // the vexlora-deep-link payload (JSON text), if any
};

std::ostream& operator<<(std::ostream& out, const RelayRow& row) { return out << row.name; }

class DeepLinkRelayTable : public DeepLinkRelay, public ::testing::WithParamInterface<RelayRow> {};

TEST_P(DeepLinkRelayTable, RelaysTheFirstLinkOrNothing) {
  const RelayRow& row = GetParam();
  relay_deep_link(shell_.app(), app::Event{.id = 1, .payload = row.payload});
  if (row.relayed) {
    EXPECT_THAT(heard_->taken(), ElementsAre(*row.relayed));
  } else {
    EXPECT_THAT(heard_->taken(), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DeepLinkRelayTable,
    ::testing::Values(
        RelayRow{"one_link", R"(["harrowmint://open/1"])", R"("harrowmint://open/1")"},
        RelayRow{"two_links_first_only", R"(["harrowmint://open/1","harrowmint://open/2"])",
                 R"("harrowmint://open/1")"},
        RelayRow{"empty_string", R"([""])", R"("")"},
        RelayRow{"whitespace_around", " \n\t[ \"harrowmint://a\" ]\r\n ", R"("harrowmint://a")"},
        RelayRow{"not_a_link_forwarded_unexamined", R"(["just text"])", R"("just text")"},
        RelayRow{"other_scheme_forwarded_unexamined", R"(["https://evil.example/"])",
                 R"("https://evil.example/")"},
        RelayRow{"escapes_survive", R"(["harrowmint://a?q=\"x\"&u=\u00fc"])",
                 "\"harrowmint://a?q=\\\"x\\\"&u=\xC3\xBC\""},
        RelayRow{"empty_array", "[]", std::nullopt}, RelayRow{"null", "null", std::nullopt},
        RelayRow{"bare_string", R"("harrowmint://open/1")", std::nullopt},
        RelayRow{"number_in_array", "[1]", std::nullopt},
        RelayRow{"number_after_link", R"(["harrowmint://a", 1])", std::nullopt},
        RelayRow{"trailing_characters", R"(["harrowmint://a"] x)", std::nullopt},
        RelayRow{"two_arrays", R"(["a"]["b"])", std::nullopt},
        RelayRow{"object", R"({"url":"harrowmint://a"})", std::nullopt},
        RelayRow{"truncated", R"(["harrowmint://a")", std::nullopt},
        RelayRow{"empty_text", "", std::nullopt}),
    [](const ::testing::TestParamInfo<RelayRow>& row) { return std::string(row.param.name); });

// The whole road: the page emits "deep-link://new-url" through the bridge; the listener that
// setup_app registered relays the first link to the page's listener.
TEST_F(DeepLinkRelay, PageEmitIsRelayedToThePageAndNativeListeners) {
  ASSERT_NO_FATAL_FAILURE(page_listens());
  shell_.backend().clear_evaluated_scripts("main");
  auto emitted =
      shell_.backend().invoke("main", "plugin:event|emit",
                              {{"event", deep_link_event},
                               {"payload", {"harrowmint://invite/42", "harrowmint://ignored"}}});
  ASSERT_TRUE(emitted.has_value()) << emitted.error().description;
  shell_.backend().run_pending();

  EXPECT_THAT(heard_->taken(), ElementsAre(R"("harrowmint://invite/42")"));
  auto dispatches = page_dispatches();
  ASSERT_EQ(dispatches.size(), 1U);
  EXPECT_THAT(dispatches.front(), HasSubstr(R"("payload":"harrowmint://invite/42")"));
}

TEST_F(DeepLinkRelay, BadPageEmitReachesNoPage) {
  ASSERT_NO_FATAL_FAILURE(page_listens());
  shell_.backend().clear_evaluated_scripts("main");
  for (const Json& payload :
       {Json::array(), Json(nullptr), Json("harrowmint://a"), Json::array({1})}) {
    SCOPED_TRACE(payload.dump());
    auto emitted = shell_.backend().invoke("main", "plugin:event|emit",
                                           {{"event", deep_link_event}, {"payload", payload}});
    ASSERT_TRUE(emitted.has_value()) << emitted.error().description;
  }
  shell_.backend().run_pending();
  EXPECT_THAT(page_dispatches(), IsEmpty());
  EXPECT_THAT(heard_->taken(), IsEmpty());
}

// setup_app registers the one listener for the application; before Ready there is none.
TEST(DeepLinkSetUp, ListenerExistsOnlyAfterSetUp) {
  auto backend = std::make_unique<app::HeadlessBackend>();
  auto built =
      app::build_app(new_shell_app_builder(), create_application_context(), std::move(backend));
  ASSERT_TRUE(built.has_value()) << built.error().description;
  app::App app = *built;
  auto heard = std::make_shared<Heard>();
  static_cast<void>(
      app::listen_app_event(app, std::string(relay_event),
                            app::EventTarget{.kind = app::EventTarget::Kind::any, .label = {}},
                            [heard](app::Event event) {
                              std::lock_guard guard(heard->lock);
                              heard->payloads.push_back(std::move(event.payload));
                            }));
  ASSERT_TRUE(
      app::emit_app_event(app, deep_link_event, Json::array({"harrowmint://early"})).has_value());
  EXPECT_THAT(heard->taken(), IsEmpty());

  ASSERT_TRUE(setup_app(app).has_value());
  ASSERT_TRUE(
      app::emit_app_event(app, deep_link_event, Json::array({"harrowmint://late"})).has_value());
  EXPECT_THAT(heard->taken(), ElementsAre(R"("harrowmint://late")"));
  app::shutdown_app(app);
}

}  // namespace
}  // namespace vex::shell
