// Bounds on what a page sends and gets back through the bridge: the size of a message (checked
// before anything parses it), the nesting depth of the page's JSON (checked while parsing, for the
// message, every command's arguments and event payloads alike) and the size of an answer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/app/bridge.hpp"
#include "platform/app/page_json.hpp"
#include "tests/app/events_test_app.hpp"

namespace vex::app {
namespace {

// `depth` arrays, one inside the other, around `inner`.
std::string nested_arrays(std::size_t depth, std::string_view inner = "0") {
  std::string text(depth, '[');
  text += inner;
  text.append(depth, ']');
  return text;
}

std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
  text += "0";
  text.append(depth, '}');
  return text;
}

struct DepthRow {
  const char* name;
  std::string text;
  bool accepted;
};

class PageJsonDepthTest : public ::testing::TestWithParam<DepthRow> {};

TEST_P(PageJsonDepthTest, NestingAtTheLimitIsReadAndPastItRefused) {
  const DepthRow& row = GetParam();
  auto parsed = parse_page_json(row.text);
  EXPECT_EQ(parsed.has_value(), row.accepted) << (parsed ? "" : parsed.error().description);
  if (!row.accepted && !parsed) {
    EXPECT_EQ(parsed.error().description, "JSON nests deeper than 128 levels");
  }
  if (row.accepted && parsed) {
    EXPECT_EQ(*parsed, Json::parse(row.text));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Depths, PageJsonDepthTest,
    ::testing::Values(DepthRow{"scalar", "0", true}, DepthRow{"one_array", nested_arrays(1), true},
                      DepthRow{"arrays_at_limit", nested_arrays(max_page_json_depth), true},
                      DepthRow{"arrays_past_limit", nested_arrays(max_page_json_depth + 1), false},
                      DepthRow{"objects_at_limit", nested_objects(max_page_json_depth), true},
                      DepthRow{"objects_past_limit", nested_objects(max_page_json_depth + 1),
                               false},
                      // Closing a level gives it back: two siblings each at the limit.
                      DepthRow{"siblings_at_limit",
                               "[" + nested_arrays(max_page_json_depth - 1) + "," +
                                   nested_arrays(max_page_json_depth - 1) + "]",
                               true},
                      DepthRow{"mixed_past_limit",
                               "{\"x\":[" + nested_objects(max_page_json_depth - 1) + "]}", false},
                      // Never closed: refused at the first level too deep, not at the end.
                      DepthRow{"million_unclosed", std::string(1'000'000, '['), false},
                      DepthRow{"million_deep", nested_arrays(1'000'000), false}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

TEST(PageJsonTest, ReadsExactlyOneValue) {
  struct Row {
    std::string text;
    bool accepted;
  };
  const std::vector<Row> rows = {
      {R"( {"a": [1, "two", null, true, 2.5, -3]} )", true},
      {std::string("[1]\0[2]", 7), false},  // the reader would stop at the NUL
      {"[1] [2]", false},
      {"[1", false},
      {"", false},
      {"\"\xff\"", false},  // not UTF-8
  };
  for (const Row& row : rows) {
    auto parsed = parse_page_json(row.text);
    EXPECT_EQ(parsed.has_value(), row.accepted) << row.text;
  }
  EXPECT_EQ(*parse_page_json(R"({"a":1,"a":2})"), (Json{{"a", 2}}));  // the last of a repeated key
}

// The padding is whitespace after the object: valid JSON of exactly the size wanted.
std::string message_of_size(std::size_t size) {
  std::string text = R"({"cmd":"plugin:app|version","args":{}})";
  text.resize(size, ' ');
  return text;
}

TEST(BridgeMessageTest, SizeIsCheckedBeforeParsing) {
  EXPECT_TRUE(decode_bridge_message(message_of_size(max_bridge_message_size)).has_value());

  auto over = decode_bridge_message(message_of_size(max_bridge_message_size + 1));
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().description,
            "bridge message too large: 67108865 bytes, the limit is 67108864");

  // Not JSON at all, and still refused for its size: nothing of it was read.
  auto junk = decode_bridge_message(std::string(max_bridge_message_size + 1, '['));
  ASSERT_FALSE(junk.has_value());
  EXPECT_TRUE(junk.error().description.starts_with("bridge message too large"))
      << junk.error().description;
}

TEST(BridgeMessageTest, DepthCountsFromTheMessageItself) {
  // The message object and "args" are two levels of the limit.
  auto message = [](std::size_t depth) {
    return R"({"cmd":"plugin:app|version","args":{"d":)" + nested_arrays(depth) + "}}";
  };
  EXPECT_TRUE(decode_bridge_message(message(max_page_json_depth - 2)).has_value());
  for (std::size_t depth : {max_page_json_depth - 1, std::size_t{1'000'000}}) {
    auto refused = decode_bridge_message(message(depth));
    ASSERT_FALSE(refused.has_value()) << depth;
    EXPECT_EQ(refused.error().description,
              "bridge message is not valid JSON: JSON nests deeper than 128 levels");
  }
}

// Through the host as the backend hands a message over: command arguments and event payloads.
class PageCallDepthTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test.built()) << test.build_error(); }
  web::Result<Json> call(const std::string& message) {
    return test.backend().call("main", message);
  }
  testing::TestApp test{
      testing::granting({"plugin:event|emit", "plugin:event|listen", "plugin:app|version"})};
};

TEST_F(PageCallDepthTest, DeepArgumentsAndPayloadsAreRefusedAndTheNextCallIsAnswered) {
  struct Row {
    const char* what;
    std::string message;
  };
  const std::string at_limit =
      nested_arrays(max_page_json_depth - 3);  // message, args, payload's own
  const std::vector<Row> refused = {
      {"command arguments", R"({"cmd":"plugin:app|version","args":{"d":)" +
                                nested_arrays(max_page_json_depth - 1) + "}}"},
      {"event payload", R"({"cmd":"plugin:event|emit","args":{"event":"e","payload":)" +
                            nested_arrays(max_page_json_depth - 1) + "}}"},
      {"a million deep", R"({"cmd":"plugin:event|emit","args":{"event":"e","payload":)" +
                             nested_arrays(1'000'000) + "}}"},
  };
  for (const Row& row : refused) {
    auto answer = call(row.message);
    ASSERT_FALSE(answer.has_value()) << row.what;
    EXPECT_EQ(answer.error().description,
              "bridge message is not valid JSON: JSON nests deeper than 128 levels")
        << row.what;
    EXPECT_TRUE(call(R"({"cmd":"plugin:app|version"})").has_value()) << "after " << row.what;
  }

  // A payload at the limit reaches a page listener whole.
  ASSERT_TRUE(test.invoke("plugin:event|listen",
                          {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 7}}));
  test.take_scripts();
  auto emitted =
      call(R"({"cmd":"plugin:event|emit","args":{"event":"e","payload":[)" + at_limit + "]}}");
  ASSERT_TRUE(emitted.has_value()) << emitted.error().description;
  auto scripts = test.take_scripts();
  ASSERT_EQ(scripts.size(), 1U);
  EXPECT_NE(scripts[0].find("[" + at_limit + "]"), std::string::npos);
}

TEST(BridgeAnswerTest, AnAnswerPastTheLimitIsAnError) {
  const Json value = Json::array({"abc", 1, nullptr});  // ["abc",1,null]: 14 bytes
  EXPECT_EQ(*serialise_answer(value, 14), R"(["abc",1,null])");
  auto over = serialise_answer(value, 13);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().description, "the answer is larger than the limit of 13 bytes");

  const Json bytes = Json::binary({0, 9, 10, 99, 100, 255});
  EXPECT_EQ(*serialise_answer(bytes, 100), "[0,9,10,99,100,255]");
  EXPECT_FALSE(serialise_answer(bytes, 18).has_value());
  EXPECT_EQ(*serialise_answer(Json("a\xff"), 100), "\"a\xEF\xBF\xBD\"");  // invalid UTF-8 replaced
}

}  // namespace
}  // namespace vex::app
