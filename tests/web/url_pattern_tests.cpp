// Our own URL Pattern cases: the origin patterns of the command allow-list, comparison-only
// matching, the regular-expression seam, errors and sharing across threads. The standard's own
// vectors run in url_pattern_wpt_tests.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/web/url_pattern.hpp"
#include "platform/web/url_pattern_canonicalize.hpp"
#include "platform/web/url_pattern_component.hpp"
#include "platform/web/url_pattern_regex.hpp"

namespace vex::web {
namespace {

// Exercises UrlPattern and its per-component pieces with hand-written cases: an allow-list origin
// pattern is checked against a table of admitted and rejected URLs, plain comparison is set
// against the compiled regular expression for common component shapes, and groups, case folding,
// base URLs, parse errors and the regex dialect translation each get their own checks. Copies and
// concurrent use of one pattern are also covered. parse_ok aborts the process on a parse failure,
// so later dereferences never touch an error. matches parses the URL first, so an unparsable URL
// counts both as a failed expectation and as a non-match.
UrlPattern parse_ok(std::string_view text, UrlPatternOptions options = {}) {
  auto pattern = UrlPattern::parse(text, std::nullopt, options);
  EXPECT_TRUE(pattern) << text << ": " << (pattern ? "" : pattern.error().description);
  // EXPECT_TRUE records the failure but lets execution continue, so abort is what keeps *pattern
  // from being read out of an error value.
  if (!pattern) std::abort();
  return std::move(*pattern);
}

bool matches(const UrlPattern& pattern, std::string_view url_text) {
  auto url = parse_url(url_text);
  EXPECT_TRUE(url) << url_text;
  // Short-circuits to false when the URL text does not parse, so test() only ever receives a
  // parsed Url.
  return url && pattern.test(*url);
}

// One row of the origin table: name becomes the gtest case suffix through the lambda passed to
// INSTANTIATE_TEST_SUITE_P, and admitted is the verdict expected from all three checks in the test
// body.
struct OriginCase {
  const char* name;
  const char* url;
  bool admitted;
};

class OriginPattern : public ::testing::TestWithParam<OriginCase> {};

// A remote origin of the allow-list is "https://" + host + "/*": that host over https, any path,
// query or fragment, and nothing else.
TEST_P(OriginPattern, AdmitsExactlyThatHostOverHttps) {
  // A static local in a TEST_P body is shared by every row, so the pattern is parsed once for the
  // whole table and a parse failure aborts the binary through parse_ok.
  static const UrlPattern pattern = parse_ok("https://fonts.googleapis.com/*");
  const OriginCase& c = GetParam();
  EXPECT_EQ(matches(pattern, c.url), c.admitted) << c.url;
  // The string form parses the same way.
  auto by_string = pattern.test(c.url);
  // test(string) returns a Result that is an error when the text does not parse, so it is asserted
  // before being dereferenced.
  ASSERT_TRUE(by_string);
  EXPECT_EQ(*by_string, c.admitted);
  // exec() agrees with test().
  auto url = parse_url(c.url);
  ASSERT_TRUE(url);
  EXPECT_EQ(pattern.exec(*url).has_value(), c.admitted);
}

// Admitted rows depend on URL canonicalization: the default port 443 is dropped, the scheme and
// host are lower-cased, and an empty path becomes "/". Rejected rows cover each way a URL can
// resemble the host without being it: another scheme or port, the name as an extra label, prefix
// or suffix, a trailing dot, or the name appearing in the path or as userinfo before '@'.
INSTANTIATE_TEST_SUITE_P(
    Table, OriginPattern,
    ::testing::Values(
        OriginCase{"root", "https://fonts.googleapis.com/", true},
        OriginCase{"path_query_fragment", "https://fonts.googleapis.com/css2?family=Inter&x=1#top",
                   true},
        OriginCase{"no_path_written", "https://fonts.googleapis.com", true},
        OriginCase{"default_port_written", "https://fonts.googleapis.com:443/css", true},
        OriginCase{"upper_case_host", "HTTPS://FONTS.GoogleAPIs.com/css", true},
        OriginCase{"encoded_path", "https://fonts.googleapis.com/a%20b/../c", true},
        OriginCase{"http", "http://fonts.googleapis.com/", false},
        OriginCase{"wss", "wss://fonts.googleapis.com/", false},
        OriginCase{"other_port", "https://fonts.googleapis.com:8443/", false},
        OriginCase{"subdomain", "https://evil.fonts.googleapis.com/", false},
        OriginCase{"suffix_host", "https://fonts.googleapis.com.evil.example/", false},
        OriginCase{"prefix_host", "https://xfonts.googleapis.com/", false},
        OriginCase{"trailing_dot_host", "https://fonts.googleapis.com./", false},
        OriginCase{"other_host_path_mentions_it", "https://evil.example/fonts.googleapis.com/",
                   false},
        OriginCase{"other_host_userinfo_mentions_it", "https://fonts.googleapis.com@evil.example/",
                   false}),
    [](const auto& row) { return std::string(row.param.name); });

// The string form leaves username, password, search and hash as "*", but the unwritten port reads
// back empty, so only the scheme's default port matches, as the other_port and
// default_port_written rows show.
TEST(UrlPattern, OriginPatternComponents) {
  const UrlPattern pattern = parse_ok("https://fonts.googleapis.com/*");
  EXPECT_EQ(pattern.component(UrlPatternComponent::protocol), "https");
  EXPECT_EQ(pattern.component(UrlPatternComponent::username), "*");
  EXPECT_EQ(pattern.component(UrlPatternComponent::password), "*");
  EXPECT_EQ(pattern.component(UrlPatternComponent::hostname), "fonts.googleapis.com");
  EXPECT_EQ(pattern.component(UrlPatternComponent::port), "");
  EXPECT_EQ(pattern.component(UrlPatternComponent::pathname), "/*");
  EXPECT_EQ(pattern.component(UrlPatternComponent::search), "*");
  EXPECT_EQ(pattern.component(UrlPatternComponent::hash), "*");
  EXPECT_FALSE(pattern.has_regexp_groups());
}

// Fixed text, "*" and fixed text followed by "*" compare plainly; only other shapes compile a
// regular expression.
TEST(UrlPatternComponent, CommonShapesNeedNoRegularExpression) {
  using namespace url_pattern;
  // encode canonicalizes the fixed text of the pattern, options carries that component's delimiter
  // and case settings, and regexp says whether compile is expected to fall back to a regular
  // expression.
  struct Row {
    const char* pattern;
    EncodingCallback encode;
    PatternOptions options;
    bool regexp;
  };
  const EncodingCallback hostname = [](std::string_view v) { return canonicalize_hostname(v); };
  PatternOptions ignore_case_path = pathname_options();
  ignore_case_path.ignore_case = true;
  // Rows expecting false cover fixed text, the empty string, a bare "*" and fixed text ending in
  // "*". A named group, a wildcard followed by fixed text, and an optional brace group each force
  // a regular expression.
  const Row rows[] = {
      {"https", canonicalize_protocol, default_options(), false},
      {"*", canonicalize_username, default_options(), false},
      {"fonts.googleapis.com", hostname, hostname_options(), false},
      {"", canonicalize_search, default_options(), false},
      {"/*", canonicalize_pathname, pathname_options(), false},
      {"/static/*", canonicalize_pathname, pathname_options(), false},
      {"*", canonicalize_pathname, ignore_case_path, false},
      {"/static/*", canonicalize_pathname, ignore_case_path, true},
      {"/:id", canonicalize_pathname, pathname_options(), true},
      {"*.example.com", hostname, hostname_options(), true},
      {"http{s}?", canonicalize_protocol, default_options(), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    // compile can fail, so its error description is printed before the component is dereferenced.
    auto component = Component::compile(row.pattern, row.encode, row.options);
    ASSERT_TRUE(component) << component.error().description;
    EXPECT_EQ(component->uses_regular_expression(), row.regexp);
  }
}

TEST(UrlPatternComponent, PlainShapesMatchAsTheRegularExpressionWould) {
  using namespace url_pattern;
  // The plain prefix comparison must keep regex semantics: the whole fixed part must be present,
  // the wildcard captures as group "0", and a wildcard stops at line terminators, including U+2028
  // below.
  auto prefix = Component::compile("/static/*", canonicalize_pathname, pathname_options());
  ASSERT_TRUE(prefix);
  EXPECT_TRUE(prefix->test("/static/"));
  EXPECT_TRUE(prefix->test("/static/a/b.css"));
  // Fails because the trailing slash belongs to the fixed prefix "/static/", not to the wildcard.
  EXPECT_FALSE(prefix->test("/static"));
  EXPECT_FALSE(prefix->test("/stat"));
  EXPECT_FALSE(prefix->test("/static/a\nb"));  // "." does not match a line terminator
  auto result = prefix->exec("/static/a/b.css");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->groups.size(), 1U);
  EXPECT_EQ(result->groups[0].first, "0");
  EXPECT_EQ(result->groups[0].second, "a/b.css");

  auto wildcard = Component::compile("*", canonicalize_hash, default_options());
  ASSERT_TRUE(wildcard);
  EXPECT_TRUE(wildcard->test(""));
  EXPECT_TRUE(wildcard->test("anything"));
  EXPECT_FALSE(
      wildcard->test("a\xE2\x80\xA8"
                     "b"));  // U+2028 LINE SEPARATOR
}

TEST(UrlPattern, NamedGroupsAndUnmatchedOptionalGroup) {
  const UrlPattern pattern = parse_ok("https://:sub.example.com/users/:id(\\d+)/:tab?");
  // ":sub" captures "api" from the hostname and ":id(\\d+)" captures "42". The optional ":tab?"
  // has no segment in the URL but is still listed as a group.
  auto result = pattern.exec("https://api.example.com/users/42");
  ASSERT_TRUE(result);
  // exec returns a Result holding an optional: the first check is for a parse error, the second is
  // for a match.
  ASSERT_TRUE(result->has_value());
  const auto& hostname =
      (*result)->components[static_cast<std::size_t>(UrlPatternComponent::hostname)];
  ASSERT_EQ(hostname.groups.size(), 1U);
  EXPECT_EQ(hostname.groups[0], (std::pair<std::string, std::optional<std::string>>{"sub", "api"}));
  const auto& pathname =
      (*result)->components[static_cast<std::size_t>(UrlPatternComponent::pathname)];
  EXPECT_EQ(pathname.input, "/users/42");
  ASSERT_EQ(pathname.groups.size(), 2U);
  EXPECT_EQ(pathname.groups[0].second, "42");
  EXPECT_EQ(pathname.groups[1].first, "tab");
  EXPECT_EQ(pathname.groups[1].second, std::nullopt);  // undefined, not ""
  // True because of the explicit (\\d+) group. That group also rejects "x42" below, since the
  // letter is not a digit.
  EXPECT_TRUE(pattern.has_regexp_groups());
  EXPECT_FALSE(*pattern.test("https://api.example.com/users/x42"));
}

// ECMAScript rejects an iteration of "(...)?" that matches the empty string, so such a group is
// either non-empty or undefined, never "" (ICU alone would capture "").
TEST(UrlPattern, BareOptionalGroupNeverCapturesEmpty) {
  // The search component is ":x(a*):y(.*)?". On "?aa" the greedy a* takes both letters, so y could
  // only match empty and must be reported as undefined. On "?aab" y receives "b".
  auto pattern = UrlPattern::parse(
      UrlPatternInit{"https", {}, {}, "example.com", {}, "*", ":x(a*):y(.*)?", {}, {}});
  ASSERT_TRUE(pattern) << pattern.error().description;
  constexpr auto search = static_cast<std::size_t>(UrlPatternComponent::search);
  auto none = pattern->exec("https://example.com/?aa");
  ASSERT_TRUE(none && *none);
  EXPECT_EQ((**none).components[search].groups[0].second, "aa");
  EXPECT_EQ((**none).components[search].groups[1].second, std::nullopt);
  auto some = pattern->exec("https://example.com/?aab");
  ASSERT_TRUE(some && *some);
  EXPECT_EQ((**some).components[search].groups[1].second, "b");
}

TEST(UrlPattern, DigitClassIsAsciiOnlyAsInEcmaScript) {
  // ICU's \d takes every decimal digit; ECMAScript's takes 0-9 only.
  const UrlPattern pattern = parse_ok("https://example.com/:n(\\d+)");
  EXPECT_TRUE(*pattern.test("https://example.com/123"));
  // U+0661 U+0662 (Arabic-Indic digits) percent-encoded by the URL parser; test the raw form too.
  EXPECT_FALSE(*pattern.test("https://example.com/\xD9\xA1\xD9\xA2"));
  auto init =
      pattern.test(UrlPatternInit{"https", {}, {}, "example.com", {}, "/\xD9\xA1", {}, {}, {}});
  ASSERT_TRUE(init);
  EXPECT_FALSE(*init);
}

TEST(UrlPattern, IgnoreCaseAppliesToPathSearchAndHashOnly) {
  // In a pattern string "*?" is an optional wildcard, so the search goes in the dictionary form.
  auto pattern = UrlPattern::parse(
      UrlPatternInit{"https", {}, {}, "example.com", {}, "/Docs/*", "Q=1", {}, {}},
      UrlPatternOptions{true});
  ASSERT_TRUE(pattern) << pattern.error().description;
  // The option sets ignore_case. "EXAMPLE.com" matches only because the URL parser lower-cases
  // hosts, while "Q=1" matches "q=1" through the option.
  EXPECT_TRUE(*pattern->test("https://EXAMPLE.com/docs/intro?q=1"));
  EXPECT_FALSE(*pattern->test("https://example.com/docs/intro?q=2"));
  const UrlPattern exact = parse_ok("https://example.com/Docs/*");
  // Without the option, a path that differs from "/Docs/" only in case is rejected.
  EXPECT_FALSE(*exact.test("https://example.com/docs/intro"));
}

TEST(UrlPattern, RelativePatternNeedsABaseUrl) {
  auto relative = UrlPattern::parse("/app/*");
  ASSERT_FALSE(relative);
  EXPECT_NE(relative.error().description.find("needs a base URL"), std::string::npos);
  auto based = UrlPattern::parse("/app/*", std::string_view("https://vexlora.com/"));
  ASSERT_TRUE(based) << based.error().description;
  EXPECT_TRUE(*based->test("https://vexlora.com/app/home"));
  EXPECT_FALSE(*based->test("https://vexlora.com/other"));
}

// fault is a substring that must appear in the error description, not the whole message.
struct BadPattern {
  const char* name;
  const char* pattern;
  const char* fault;
};

class UrlPatternErrors : public ::testing::TestWithParam<BadPattern> {};

TEST_P(UrlPatternErrors, AreErrorsWithADescription) {
  auto pattern = UrlPattern::parse(GetParam().pattern);
  ASSERT_FALSE(pattern) << GetParam().pattern;
  EXPECT_NE(pattern.error().description.find(GetParam().fault), std::string::npos)
      << pattern.error().description;
}

// Rows cover the pattern grammar (unclosed parts, nested capturing groups, duplicate names,
// non-ASCII regexp text), the regexp dialect (unknown escapes, inline flags, lone braces, stacked
// quantifiers) and the hostname, port and protocol canonicalizers. 65536 is one past the largest
// 16-bit port.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlPatternErrors,
    ::testing::Values(
        BadPattern{"unclosed_regexp", "https://example.com/(abc", "not closed"},
        BadPattern{"capturing_nested_group", "https://example.com/(a(b))", "must begin with"},
        BadPattern{"non_ascii_regexp", "https://example.com/(caf\xC3\xA9)", "non-ASCII"},
        BadPattern{"unclosed_brace", "https://example.com/{abc", "not closed"},
        BadPattern{"duplicate_name", "https://example.com/:a/:a", "used twice"},
        BadPattern{"bad_escape_in_regexp", "https://example.com/(\\m)", "invalid escape"},
        BadPattern{"inline_flags", "https://example.com/((?i)a)", "invalid group"},
        BadPattern{"lone_brace_in_regexp", "https://example.com/(a{)", "lone"},
        BadPattern{"double_quantifier", "https://example.com/(a**)", "quantifier"},
        BadPattern{"bad_hostname", "https://exa mple.com/", "hostname"},
        BadPattern{"port_out_of_range", "https://example.com:65536/", "port"},
        BadPattern{"bad_scheme", "1http://example.com/", "protocol"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UrlPatternRegex, TranslationKeepsEcmaScriptMeaning) {
  using url_pattern::RegularExpression;
  struct Row {
    const char* pattern;
    const char* input;
    bool matches;
  };
  // Each row must give the same verdict from test and from exec. The rows cover anchors, ".", \w,
  // \s, \v, the empty and match-anything classes, set subtraction "--" and intersection "&&", code
  // point and surrogate-pair escapes, and named backreferences.
  const Row rows[] = {
      {"^a$", "a", true},
      {"^a$", "a\n", false},      // ICU "$" would match before a final newline
      {"^.$", "\xC2\x85", true},  // U+0085 is not an ECMAScript line terminator
      {"^.$", "\n", false},
      {"^\\w+$", "abc_1", true},
      {"^\\w$", "\xC3\xA9", false},     // é is not \w in ECMAScript
      {"^\\s$", "\xEF\xBB\xBF", true},  // U+FEFF is ECMAScript white space
      {"^\\v$", "\x0B", true},
      {"^[^]$", "\n", true},
      {"^a[]$", "a", false},
      {"^[[a-z]--[aeiou]]+$", "xyz", true},
      {"^[[a-z]--[aeiou]]+$", "xaz", false},
      {"^[\\d&&[0-4]]$", "3", true},
      {"^[\\d&&[0-4]]$", "7", false},
      {"^\\u{1F600}$", "\xF0\x9F\x98\x80", true},
      {"^\\uD83D\\uDE00$", "\xF0\x9F\x98\x80", true},
      {"^(?<x>a)\\k<x>$", "aa", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    auto regexp = RegularExpression::compile(row.pattern, false);
    ASSERT_TRUE(regexp) << regexp.error().description;
    EXPECT_EQ((*regexp)->test(row.input), row.matches) << row.input;
    EXPECT_EQ((*regexp)->exec(row.input).has_value(), row.matches);
  }
  // Every string here must fail to compile: unknown or short escapes, inline flags, lone braces or
  // brackets, bad class ranges, stacked quantifiers, recursion and unbalanced parentheses.
  for (const char* invalid : {"\\m", "(?i)a", "a{", "a}", "]", "[(]", "[a-]", "a**", "(?R)", "[!!]",
                              "\\c1", "\\x4", "\\u12", "\\q{a}", "(a", "a)"}) {
    SCOPED_TRACE(invalid);
    EXPECT_FALSE(RegularExpression::compile(invalid, false));
  }
}

TEST(UrlPattern, CopiesShareTheMatcherAndOutliveTheOriginal) {
  std::optional<UrlPattern> copy;
  {
    const UrlPattern original = parse_ok("https://example.com/:id(\\d+)");
    // The original is destroyed at the end of this scope, so the match below shows the copy still
    // has a working matcher on its own.
    copy = original;
  }
  EXPECT_TRUE(*copy->test("https://example.com/7"));
}

// One compiled pattern used from several threads at once gives every thread the right answer.
TEST(UrlPattern, SharedPatternIsSafeAcrossThreads) {
  // pattern has regexp groups while plain takes the plain comparison path, so both kinds of
  // matcher run concurrently.
  const UrlPattern pattern = parse_ok("https://:sub.example.com/:kind(a|b)/:id(\\d+)");
  const UrlPattern plain = parse_ok("https://fonts.googleapis.com/*");
  auto url_a = parse_url("https://x.example.com/a/1");
  auto url_b = parse_url("https://y.example.com/b/22");
  auto url_bad = parse_url("https://y.example.com/c/22");
  ASSERT_TRUE(url_a && url_b && url_bad);
  // Atomic because all eight threads increment it.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        // (i + t) % 3 spreads the three URLs across threads and iterations: 0 picks url_a, 1 url_b
        // and 2 url_bad, which alone must fail because "c" is outside (a|b).
        const Url& url = (i + t) % 3 == 0 ? *url_a : (i + t) % 3 == 1 ? *url_b : *url_bad;
        const bool expected = (i + t) % 3 != 2;
        if (pattern.test(url) != expected) ++wrong;
        auto result = pattern.exec(url);
        if (result.has_value() != expected) ++wrong;
        if (result) {
          const auto& path =
              result->components[static_cast<std::size_t>(UrlPatternComponent::pathname)];
          // groups[1] is id, which follows kind. The address comparison tells url_a from url_b,
          // expecting "1" or "22".
          const std::string id = *path.groups[1].second;
          if (id != (&url == &*url_a ? "1" : "22")) ++wrong;
        }
        // plain never matches here, because every URL has a different host.
        if (plain.test(url)) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace vex::web
