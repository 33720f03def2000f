// The short ways of compiling a pattern must mean what the long ways mean: plain component text
// and a lone "*" skip the tokenizer and the pattern parser, and canonicalising a scheme, a path or
// a lower-case ASCII domain that is already canonical skips the dummy URL or the host parser.
// Each case here sits on one side or the other of such a boundary.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/web/url_pattern.hpp"
#include "platform/web/url_pattern_canonicalize.hpp"
#include "platform/web/url_pattern_init.hpp"

namespace vex::web {
namespace {

using url_pattern::canonicalize_hostname;
using url_pattern::canonicalize_pathname;
using url_pattern::canonicalize_protocol;

struct CanonicalCase {
  const char* name;
  Result<std::string> (*canonicalize)(std::string_view);
  const char* input;
  const char* expected;  // nullptr: an error
};

Result<std::string> hostname(std::string_view value) { return canonicalize_hostname(value); }

class Canonicalize : public ::testing::TestWithParam<CanonicalCase> {};

TEST_P(Canonicalize, GivesTheUrlParsersResult) {
  const CanonicalCase& row = GetParam();
  auto result = row.canonicalize(row.input);
  if (row.expected == nullptr) {
    EXPECT_FALSE(result) << "gave \"" << (result ? *result : "") << "\"";
    return;
  }
  ASSERT_TRUE(result) << result.error().description;
  EXPECT_EQ(*result, row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, Canonicalize,
    ::testing::Values(
        // Schemes: scheme code points are lower-cased; anything else takes the dummy URL.
        CanonicalCase{"scheme_lower", canonicalize_protocol, "https", "https"},
        CanonicalCase{"scheme_upper", canonicalize_protocol, "HtTpS", "https"},
        CanonicalCase{"scheme_plus_dot_dash", canonicalize_protocol, "Web+A.b-c", "web+a.b-c"},
        CanonicalCase{"scheme_leading_digit", canonicalize_protocol, "1http", nullptr},
        CanonicalCase{"scheme_space", canonicalize_protocol, "ht tp", nullptr},
        CanonicalCase{"scheme_tab_removed", canonicalize_protocol, "ht\ttp", "http"},
        // Paths: kept as they are unless a dot segment, a code point to encode, or a "\" is in
        // them.
        CanonicalCase{"path_slash", canonicalize_pathname, "/", "/"},
        CanonicalCase{"path_plain", canonicalize_pathname, "/a-b_c~d/e.f/", "/a-b_c~d/e.f/"},
        CanonicalCase{"path_double_slash", canonicalize_pathname, "//a", "//a"},
        CanonicalCase{"path_single_dot", canonicalize_pathname, "/a/./b", "/a/b"},
        CanonicalCase{"path_double_dot", canonicalize_pathname, "/a/b/..", "/a/"},
        CanonicalCase{"path_dots_in_name", canonicalize_pathname, "/a/.../b..", "/a/.../b.."},
        CanonicalCase{"path_encoded_dot", canonicalize_pathname, "/a/%2e/b", "/a/b"},
        CanonicalCase{"path_space", canonicalize_pathname, "/a b", "/a%20b"},
        CanonicalCase{"path_query_sign", canonicalize_pathname, "/a?b", "/a%3Fb"},
        CanonicalCase{"path_relative", canonicalize_pathname, "a/./b", "a/b"},
        // Domains: lower-case ASCII names are their own serialisation, unless they end in a number.
        CanonicalCase{"host_plain", hostname, "fonts.googleapis.com", "fonts.googleapis.com"},
        CanonicalCase{"host_upper", hostname, "Fonts.GoogleAPIs.com", "fonts.googleapis.com"},
        CanonicalCase{"host_trailing_dot", hostname, "example.com.", "example.com."},
        CanonicalCase{"host_punycode", hostname, "xn--nxasmq6b.example", "xn--nxasmq6b.example"},
        CanonicalCase{"host_ipv4", hostname, "192.168.0.1", "192.168.0.1"},
        CanonicalCase{"host_ipv4_short", hostname, "0x7f.1", "127.0.0.1"},
        CanonicalCase{"host_digits_last", hostname, "example.123", nullptr},
        CanonicalCase{"host_hex_last", hostname, "example.0x1", nullptr},
        CanonicalCase{"host_number_like_label", hostname, "0x1.example", "0x1.example"},
        CanonicalCase{"host_with_path", hostname, "example.com/path", "example.com"},
        CanonicalCase{"host_with_port", hostname, "example.com:80", nullptr}),
    [](const ::testing::TestParamInfo<CanonicalCase>& row) { return std::string(row.param.name); });

// Escaping code points of a component's text ("\\h\\t\\t\\p\\s") sends it through the tokenizer and
// the pattern parser; the pattern must come out the same as from the plain text. Before a final
// "*" the last code point stays a char token (it may be the wildcard's prefix), and a lone "*" or
// "/*" becomes a group of the same parts.
std::string general_form(std::string_view text) {
  if (text == "*" || text == "/*") return std::string("{").append(text).append("}");
  std::string out;
  const bool wildcard = text.size() >= 2 && text.ends_with('*');
  const std::string_view escaped = wildcard ? text.substr(0, text.size() - 2) : text;
  for (const char c : escaped) {
    out += '\\';
    out += c;
  }
  if (wildcard) out += text.substr(text.size() - 2);
  return out;
}

constexpr UrlPatternComponent all_components[] = {
    UrlPatternComponent::protocol, UrlPatternComponent::username, UrlPatternComponent::password,
    UrlPatternComponent::hostname, UrlPatternComponent::port,     UrlPatternComponent::pathname,
    UrlPatternComponent::search,   UrlPatternComponent::hash,
};

TEST(UrlPatternShortcuts, PlainTextAndTrailingWildcardMeanWhatTheParserMakesOfThem) {
  struct Row {
    const char* name;
    UrlPatternInit plain;
    UrlPatternOptions options;
  };
  const std::vector<Row> rows = {
      {"origin",
       {"HTTPS", std::nullopt, std::nullopt, "Fonts.googleapis.com", "443", "/*", std::nullopt,
        std::nullopt, std::nullopt},
       {}},
      {"fixed",
       {"HTTPS", "", "", "Fonts.googleapis.com", "443", "/css2/", "a=b c", "top", std::nullopt},
       {}},
      {"wildcards", {"http", "*", "*", "*", "*", "*", "*", "*", std::nullopt}, {}},
      {"text_then_wildcard",
       {"http*", "us*", "pa@ss*", "fonts.googleapis.co*", "443*", "/static/*", "a=*", "to*",
        std::nullopt},
       {}},
      {"path_dots_then_wildcard",
       {"wss", std::nullopt, std::nullopt, "example.com", "", "/a/..*", "", "", std::nullopt},
       {}},
      {"user_info_and_dots",
       {"wss", "us er", "pa@ss", "example.com", "", "/a/../b/./c", "", "", std::nullopt},
       {}},
      {"not_special",
       {"data", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "text/plain,a b*",
        std::nullopt, std::nullopt, std::nullopt},
       {}},
      {"ignore_case",
       {"https", std::nullopt, std::nullopt, "example.com", std::nullopt, "/Static/*", "Qu*", "*",
        std::nullopt},
       {true}},
  };
  const char* urls[] = {
      "https://fonts.googleapis.com/css2/?a=b%20c#top",
      "https://fonts.googleapis.com:443/css2/?a=b%20c#top",
      "https://fonts.googleapis.com/css2?a=b%20c#top",
      "http://x.test/",
      "http://us:pa%40ss@fonts.googleapis.com:4431/static/x?a=1#top",
      "http://fonts.googleapis.co/static/",
      "wss://us%20er:pa%40ss@example.com/b/c",
      "wss://us%20er:pa%40ss@example.com/a/b/c",
      "wss://example.com/x",
      "https://example.com/static/a?Qu=1",
      "data:text/plain,a b",
      "data:text/plain,a bcd",
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UrlPatternInit general = row.plain;
    for (std::optional<std::string>* field :
         {&general.protocol, &general.username, &general.password, &general.hostname, &general.port,
          &general.pathname, &general.search, &general.hash}) {
      if (*field) *field = general_form(**field);
    }
    auto plain = UrlPattern::parse(row.plain, row.options);
    auto escaped = UrlPattern::parse(general, row.options);
    ASSERT_TRUE(plain) << plain.error().description;
    ASSERT_TRUE(escaped) << escaped.error().description;
    for (const UrlPatternComponent which : all_components) {
      EXPECT_EQ(plain->component(which), escaped->component(which)) << static_cast<int>(which);
    }
    EXPECT_EQ(plain->has_regexp_groups(), escaped->has_regexp_groups());
    for (const char* url : urls) {
      SCOPED_TRACE(url);
      EXPECT_EQ(plain->test(url).value(), escaped->test(url).value());
      const auto plain_result = plain->exec(url);
      const auto escaped_result = escaped->exec(url);
      ASSERT_TRUE(plain_result && escaped_result);
      ASSERT_EQ(plain_result->has_value(), escaped_result->has_value());
      if (!plain_result->has_value()) continue;
      for (std::size_t i = 0; i < url_pattern_component_count; ++i) {
        EXPECT_EQ((**plain_result).components[i].input, (**escaped_result).components[i].input);
        EXPECT_EQ((**plain_result).components[i].groups, (**escaped_result).components[i].groups);
      }
    }
  }
}

// A plain component whose canonical form fails is still an error, and a lone "*" is a wildcard
// in every component.
TEST(UrlPatternShortcuts, PlainTextErrorsAndWildcardsSurvive) {
  EXPECT_FALSE(UrlPattern::parse("https://example.123/*"));
  EXPECT_FALSE(UrlPattern::parse("1https://example.com/*"));
  EXPECT_FALSE(UrlPattern::parse(UrlPatternInit{"https", std::nullopt, std::nullopt, "exa mple.com",
                                                std::nullopt, std::nullopt, std::nullopt,
                                                std::nullopt, std::nullopt}));
  auto any = UrlPattern::parse("*://*:*@*:*/*");
  ASSERT_TRUE(any) << any.error().description;
  EXPECT_TRUE(any->test("ftp://u:p@host.test:21/a?b#c").value());
  EXPECT_TRUE(any->test("https://host.test/").value());
}

// A constructor string split without tokens must give what the parser gives over the tokens:
// the same components set to the same texts, or an error from both. Strings are drawn (with a
// fixed seed) from pieces that keep them near "scheme://host/path" and from every code point that
// starts a token or ends a component.
TEST(UrlPatternShortcuts, PlainConstructorStringSplitsAsTheParserDoes) {
  const std::vector<std::string> schemes = {"https", "HTTP", "a.b-c", "ws",  "1a",
                                            "a+b",   "",     "h\\t",  "data"};
  const std::vector<std::string> joins = {"://", ":/", ":", "://", "://", ":///"};
  const std::string alphabet = "aZ09.-_~/@:?#*+{}()[]\\% \t=&";
  std::mt19937 random(20240611U);
  const auto pick = [&random](std::size_t size) {
    return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
  };
  const auto draw = [&](std::size_t max_length, bool plain) {
    std::string text;
    const std::size_t length = pick(max_length + 1);
    for (std::size_t i = 0; i < length; ++i)
      text += plain ? "ab.-9"[pick(5)] : alphabet[pick(alphabet.size())];
    return text;
  };
  using Field = std::optional<std::string> UrlPatternInit::*;
  const Field fields[] = {
      &UrlPatternInit::protocol, &UrlPatternInit::username, &UrlPatternInit::password,
      &UrlPatternInit::hostname, &UrlPatternInit::port,     &UrlPatternInit::pathname,
      &UrlPatternInit::search,   &UrlPatternInit::hash,     &UrlPatternInit::base_url};
  std::size_t split_cases = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string input =
        schemes[pick(schemes.size())] + joins[pick(joins.size())] + draw(6, pick(4) != 0);
    if (pick(4) != 0) input += "/";
    input += draw(8, pick(3) == 0);
    if (pick(3) == 0) input += "*";
    SCOPED_TRACE(input);
    const auto split = url_pattern::parse_constructor_string(input);
    const auto parsed = url_pattern::parse_constructor_string_by_tokens(input);
    ASSERT_EQ(split.has_value(), parsed.has_value());
    if (!split) continue;
    for (const Field field : fields) EXPECT_EQ((*split).*field, (*parsed).*field);
    if (!(*split).username && (*split).pathname && (*split).pathname->starts_with('/'))
      ++split_cases;
  }
  EXPECT_GT(split_cases, 1000U);  // the drawn strings do reach the plain shape
}

}  // namespace
}  // namespace vex::web
