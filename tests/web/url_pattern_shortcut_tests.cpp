// The short ways of compiling a pattern must mean what the long ways mean: plain component text
// and a lone "*" skip the tokenizer and the pattern parser, and canonicalising a scheme, a path or
// a lower-case ASCII domain that is already canonical skips the dummy URL or the host parser.
// Each case here sits on one side or the other of such a boundary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/web/url_pattern.hpp"
#include "platform/web/url_pattern_canonicalize.hpp"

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
        // Paths: kept as they are unless a dot segment, a code point to encode, or a "\" is in them.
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

// Escaping every code point of a component's text ("\h\t\t\p\s") sends it through the tokenizer
// and the pattern parser; the pattern must come out the same as from the plain text.
std::string escape_everything(std::string_view text) {
  std::string out;
  for (const char c : text) {
    out += '\\';
    out += c;
  }
  return out;
}

struct PlainCase {
  const char* name;
  UrlPatternInit plain;
  UrlPatternInit escaped;
};

constexpr UrlPatternComponent all_components[] = {
    UrlPatternComponent::protocol, UrlPatternComponent::username, UrlPatternComponent::password,
    UrlPatternComponent::hostname, UrlPatternComponent::port,     UrlPatternComponent::pathname,
    UrlPatternComponent::search,   UrlPatternComponent::hash,
};

TEST(UrlPatternShortcuts, PlainTextAndLoneWildcardMeanWhatTheParserMakesOfThem) {
  const std::vector<PlainCase> rows = {
      {"origin",
       {"HTTPS", std::nullopt, std::nullopt, "Fonts.googleapis.com", "443", "/css2/", "a=b c", "top", std::nullopt},
       {escape_everything("HTTPS"), std::nullopt, std::nullopt, escape_everything("Fonts.googleapis.com"),
        escape_everything("443"), escape_everything("/css2/"), escape_everything("a=b c"), escape_everything("top"),
        std::nullopt}},
      {"wildcards",
       {"http", "*", "*", "*", "*", "*", "*", "*", std::nullopt},
       {"http", "{*}", "{*}", "{*}", "{*}", "{*}", "{*}", "{*}", std::nullopt}},
      {"user_info_and_dots",
       {"wss", "us er", "pa@ss", "example.com", "", "/a/../b/./c", "", "", std::nullopt},
       {"wss", escape_everything("us er"), escape_everything("pa@ss"), "example.com", "",
        escape_everything("/a/../b/./c"), "", "", std::nullopt}},
      {"not_special",
       {"data", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "text/plain,a b", std::nullopt, std::nullopt,
        std::nullopt},
       {"data", std::nullopt, std::nullopt, std::nullopt, std::nullopt, escape_everything("text/plain,a b"),
        std::nullopt, std::nullopt, std::nullopt}},
  };
  const char* urls[] = {
      "https://fonts.googleapis.com/css2/?a=b%20c#top", "https://fonts.googleapis.com:443/css2/?a=b%20c#top",
      "https://fonts.googleapis.com/css2?a=b%20c#top",  "http://x.test/",
      "wss://us%20er:pa%40ss@example.com/b/c",          "wss://us%20er:pa%40ss@example.com/a/b/c",
      "data:text/plain,a b",                            "data:text/plain,a%20b",
  };
  for (const PlainCase& row : rows) {
    SCOPED_TRACE(row.name);
    auto plain = UrlPattern::parse(row.plain);
    auto escaped = UrlPattern::parse(row.escaped);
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
  EXPECT_FALSE(UrlPattern::parse(UrlPatternInit{"https", std::nullopt, std::nullopt, "exa mple.com", std::nullopt,
                                                std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
  auto any = UrlPattern::parse("*://*:*@*:*/*");
  ASSERT_TRUE(any) << any.error().description;
  EXPECT_TRUE(any->test("ftp://u:p@host.test:21/a?b#c").value());
  EXPECT_TRUE(any->test("https://host.test/").value());
}

}  // namespace
}  // namespace vex::web
