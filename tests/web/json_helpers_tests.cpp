/*
 * Checks parse_json_string_list, which gives either the strings of one JSON array or an error with
 * a non-empty description. A table covers what is accepted (whitespace, escapes, raw UTF-8, an
 * escaped NUL) and what is refused (other top-level values, non-string elements, trailing text,
 * bad UTF-8, lone surrogates, a leading byte-order mark). Further tests pin the exact error
 * wording, deep nesting and very large input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/web/json_helpers.hpp"

namespace vex::web {
namespace {

// expected is read only when ok is true; text is a std::string so rows built with the s suffix can
// hold NUL bytes.
struct ListCase {
  const char* name;
  std::string text;
  bool ok;
  std::vector<std::string> expected;  // when ok
};

class JsonStringList : public ::testing::TestWithParam<ListCase> {};

// On failure only a non-empty description is required; exact wording is checked separately.
TEST_P(JsonStringList, ParsesOrRefuses) {
  const ListCase& c = GetParam();
  const std::string text = c.text;  // exact-size heap copy
  auto list = parse_json_string_list(text);
  ASSERT_EQ(static_cast<bool>(list), c.ok) << (list ? "accepted" : list.error().description);
  if (c.ok) {
    EXPECT_EQ(*list, c.expected);
  } else {
    EXPECT_FALSE(list.error().description.empty());
  }
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Table, JsonStringList,
    ::testing::Values(
        ListCase{"two_strings", R"(["a","b"])", true, {"a", "b"}},
        ListCase{"empty_array", "[]", true, {}},
        ListCase{"one_empty_string", R"([""])", true, {""}},
        ListCase{"whitespace_around", "  [\"a\"]  ", true, {"a"}},
        ListCase{"all_json_whitespace", " \t\r\n[ \"a\" , \"b\" ]\n\t ", true, {"a", "b"}},
        ListCase{"escapes_decoded",
                 R"(["a\"b\\c\u00e9\ud83d\ude00\n"])",
                 true,
                 {"a\"b\\c\xC3\xA9\xF0\x9F\x98\x80\n"}},
        ListCase{"raw_utf8_kept",
                 "[\"vexlora://open?x=\xC3\xA9\"]",
                 true,
                 {"vexlora://open?x=\xC3\xA9"}},
        ListCase{"escaped_nul_kept", R"(["a\u0000b"])", true, {"a\0b"s}},
        ListCase{"null", "null", false, {}}, ListCase{"bare_string", R"("x")", false, {}},
        ListCase{"number_element", "[1]", false, {}},
        ListCase{"mixed_elements", R"(["a",1])", false, {}},
        ListCase{"null_element", R"(["a",null])", false, {}},
        ListCase{"nested_array", R"([["a"]])", false, {}},
        ListCase{"object_element", R"([{"a":"b"}])", false, {}},
        ListCase{"object", R"({"a":"b"})", false, {}},
        ListCase{"trailing_garbage", R"(["a"] x)", false, {}},
        ListCase{"second_array", R"(["a"]["b"])", false, {}},
        ListCase{"trailing_comma", R"(["a",])", false, {}},
        ListCase{"unclosed", R"(["a")", false, {}}, ListCase{"empty_text", "", false, {}},
        ListCase{"only_whitespace", "   ", false, {}},
        ListCase{"single_quotes", "['a']", false, {}},
        ListCase{"comment", R"(["a"] // x)", false, {}},
        ListCase{"raw_control_char", "[\"a\x01\"]", false, {}},
        ListCase{"nul_after_array", "[\"a\"]\0"s, false, {}},
        ListCase{"invalid_utf8_in_string", "[\"a\xFF\"]", false, {}},
        ListCase{"truncated_utf8_in_string", "[\"a\xC3\"]", false, {}},
        ListCase{"overlong_utf8_in_string", "[\"\xC0\xAF\"]", false, {}},
        ListCase{"lone_surrogate_escape", R"(["\ud800"])", false, {}},
        ListCase{"nul_before_array", "\0[\"a\"]"s, false, {}},
        ListCase{"utf8_bom_before", "\xEF\xBB\xBF[\"a\"]", false, {}}),
    [](const auto& row) { return std::string(row.param.name); });

// Element indexes count from 0, so the 2 in ["a",2] is element 1; a top level that is not an array
// is named by its type.
TEST(JsonStringList, ErrorsSayWhatWasWrong) {
  auto number = parse_json_string_list(R"(["a",2])");
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().description, "element 1 of the array is a number, not a string");
  auto object = parse_json_string_list(R"({"a":1})");
  ASSERT_FALSE(object);
  EXPECT_EQ(object.error().description, "expected a JSON array of strings, found an object");
  auto trailing = parse_json_string_list(R"(["a"] x)");
  ASSERT_FALSE(trailing);
  EXPECT_NE(trailing.error().description.find("parse error"), std::string::npos)
      << trailing.error().description;
}

// A million nested brackets, closed or not, must give an error and not a crash, which rules out
// one stack frame per bracket.
TEST(JsonStringList, DeeplyNestedInputIsRefusedWithoutRecursion) {
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  EXPECT_FALSE(parse_json_string_list(deep));
  const std::string unclosed(5'000'000, '[');
  EXPECT_FALSE(parse_json_string_list(unclosed));
}

// One hundred thousand elements, "0" to "99999", and one string of ten million bytes must both
// come back complete.
TEST(JsonStringList, HugeListIsReadWhole) {
  std::string text = "[";
  for (int i = 0; i < 100'000; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + '"';
  text += ']';
  auto list = parse_json_string_list(text);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 100'000U);
  EXPECT_EQ(list->back(), "99999");
  const std::string long_string = "[\"" + std::string(10'000'000, 'x') + "\"]";
  auto one = parse_json_string_list(long_string);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->front().size(), 10'000'000U);
}

}  // namespace
}  // namespace vex::web
