/*
 * Checks the glob matcher in two tables and two single tests: one table of pattern and text pairs
 * that must match or not, one of malformed patterns whose compile error must name the fault, then
 * the exact error wording and the speed with many stars. Glob::compile returns a result that tests
 * true when it holds a compiled Glob and false when it holds an error with a description. Each
 * case compiles first and calls matches only after compiling succeeded.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/web/glob.hpp"

namespace vex::web {
namespace {

// One row of the match table: name becomes the test's suffix, text is matched against pattern, and
// expected is the result matches must give.
struct GlobCase {
  const char* name;
  const char* pattern;
  const char* text;
  bool expected;
};

class GlobMatch : public ::testing::TestWithParam<GlobCase> {};

// Besides the match result, source must give back the pattern text exactly as it was compiled.
TEST_P(GlobMatch, MatchesAsExpected) {
  const GlobCase& c = GetParam();
  auto glob = Glob::compile(c.pattern);
  ASSERT_TRUE(glob) << glob.error().description;
  EXPECT_EQ(glob->source(), c.pattern);
  // Exact-size heap copy so AddressSanitizer sees any read past the end.
  const std::string text(c.text);
  EXPECT_EQ(glob->matches(text), c.expected) << "pattern " << c.pattern << " text " << c.text;
}

// The rows fix the rules: a match covers the whole text, * takes any run including an empty one, ?
// and a class each take exactly one UTF-8 code point, ! or ^ negates a class, - is literal when
// first or last, a backslash makes the next character literal, and an invalid byte in the text
// counts as one character that no class holds.
INSTANTIATE_TEST_SUITE_P(
    Table, GlobMatch,
    ::testing::Values(GlobCase{"plain_equal", "main", "main", true},
                      GlobCase{"plain_prefix_is_not_enough", "main", "mai", false},
                      GlobCase{"plain_longer_text", "main", "main2", false},
                      GlobCase{"plain_is_case_sensitive", "main", "Main", false},
                      GlobCase{"empty_pattern_matches_empty", "", "", true},
                      GlobCase{"empty_pattern_rejects_text", "", "a", false},
                      GlobCase{"star_matches_empty", "*", "", true},
                      GlobCase{"star_matches_anything", "*", "any label/with:chars", true},
                      GlobCase{"star_suffix", "main-*", "main-2", true},
                      GlobCase{"star_suffix_empty_run", "main-*", "main-", true},
                      GlobCase{"star_suffix_wrong_prefix", "main-*", "mainx2", false},
                      GlobCase{"star_middle", "a*z", "abcz", true},
                      GlobCase{"star_middle_needs_end", "a*z", "abzc", false},
                      GlobCase{"star_backtracks", "*ab*ab", "xabyabab", true},
                      GlobCase{"two_stars_need_two_parts", "*a*b*", "ba", false},
                      GlobCase{"question_one_char", "w?n", "win", true},
                      GlobCase{"question_not_zero", "w?n", "wn", false},
                      GlobCase{"question_not_two", "w?n", "wiin", false},
                      GlobCase{"question_is_one_code_point", "?", "\xC3\xA9",
                               true},  // é, two bytes
                      GlobCase{"question_is_one_code_point_4b", "a?b",
                               "a\xF0\x9F\x98\x80"
                               "b",
                               true},  // U+1F600
                      GlobCase{"question_two_code_points", "?", "\xC3\xA9\xC3\xA9", false},
                      GlobCase{"class_member", "[abc]", "b", true},
                      GlobCase{"class_non_member", "[abc]", "d", false},
                      GlobCase{"class_range", "win[0-9]", "win7", true},
                      GlobCase{"class_range_outside", "win[0-9]", "winx", false},
                      GlobCase{"class_negated_bang", "[!0-9]", "x", true},
                      GlobCase{"class_negated_bang_member", "[!0-9]", "5", false},
                      GlobCase{"class_negated_caret", "[^a]", "b", true},
                      GlobCase{"class_negated_caret_member", "[^a]", "a", false},
                      GlobCase{"class_dash_first_is_literal", "[-a]", "-", true},
                      GlobCase{"class_dash_last_is_literal", "[a-]", "-", true},
                      GlobCase{"class_escaped_close", "[\\]]", "]", true},
                      GlobCase{"class_unicode_range", "[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},
                      GlobCase{"class_needs_a_char", "[a]", "", false},
                      GlobCase{"negated_class_takes_whole_code_point", "[!a]x", "\xC3\xA9x", true},
                      GlobCase{"escaped_star_is_literal", "a\\*", "a*", true},
                      GlobCase{"escaped_star_not_wildcard", "a\\*", "ab", false},
                      GlobCase{"escaped_only_is_plain", "m\\ain", "main", true},
                      GlobCase{"escaped_question", "\\?", "?", true},
                      GlobCase{"invalid_byte_is_one_char", "a?b",
                               "a\xFF"
                               "b",
                               true},
                      GlobCase{"invalid_byte_not_in_class", "[\xC3\xA9]", "\xFF", false},
                      GlobCase{"many_stars_no_blowup", "*a*a*a*a*a*a*a*a*b",
                               "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false}),
    [](const auto& row) { return std::string(row.param.name); });

// A pattern that must fail to compile, with a piece of text that the error description must
// contain.
struct MalformedCase {
  const char* name;
  const char* pattern;
  const char* fault;  // part of the description
};

class GlobMalformed : public ::testing::TestWithParam<MalformedCase> {};

// Only a substring of the description is checked, so the wording around the fault can differ from
// row to row.
TEST_P(GlobMalformed, IsAnErrorNamingTheFault) {
  const MalformedCase& c = GetParam();
  auto glob = Glob::compile(c.pattern);
  ASSERT_FALSE(glob) << "compiled: " << c.pattern;
  EXPECT_NE(glob.error().description.find(c.fault), std::string::npos) << glob.error().description;
}

// A backslash before ] keeps the class open, so "[a\\]" is unclosed, and "[!]" is empty because !
// only negates and is not a member.
INSTANTIATE_TEST_SUITE_P(
    Table, GlobMalformed,
    ::testing::Values(MalformedCase{"unclosed_class", "win[0-9", "unclosed \"[\""},
                      MalformedCase{"unclosed_class_at_end", "[", "unclosed \"[\""},
                      MalformedCase{"unclosed_after_escape", "[a\\]", "unclosed \"[\""},
                      MalformedCase{"empty_class", "a[]b", "empty class"},
                      MalformedCase{"empty_negated_class", "[!]", "empty class"},
                      MalformedCase{"trailing_backslash", "main\\", "trailing \"\\\""},
                      MalformedCase{"reversed_range", "[z-a]", "range out of order"},
                      MalformedCase{"invalid_utf8", "ma\xFFin", "not valid UTF-8"}),
    [](const auto& row) { return std::string(row.param.name); });

// The description quotes the whole pattern and gives the offset of the opening bracket counted
// from 0: in "ab[cd" the [ is byte 2.
TEST(Glob, ErrorDescriptionNamesThePatternAndOffset) {
  auto glob = Glob::compile("ab[cd");
  ASSERT_FALSE(glob);
  EXPECT_EQ(glob.error().description, "invalid glob \"ab[cd\": unclosed \"[\" at byte 2");
}

// Twenty thousand a's and ten stars: with no b no match exists and every split must fail, while
// with a b appended the whole text matches.
TEST(Glob, LongTextWithManyStarsStaysFast) {
  // A naive recursive matcher takes exponential time here; the compiled matcher is linear per star.
  const std::string text(20000, 'a');
  auto glob = Glob::compile("*a*a*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(glob);
  EXPECT_FALSE(glob->matches(text));
  EXPECT_TRUE(glob->matches(text + "b"));
}

}  // namespace
}  // namespace vex::web
