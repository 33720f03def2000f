#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/web/semver.hpp"

namespace vex::web {
namespace {

SemanticVersion parse_ok(const std::string& text) {
  auto version = parse_semantic_version(text);
  EXPECT_TRUE(version) << text << ": " << (version ? "" : version.error().description);
  return version ? *version : SemanticVersion{};
}

TEST(SemanticVersion, ParsesEveryPart) {
  const SemanticVersion v = parse_ok("1.22.333-alpha.7.x-y+build.001.sha-5");
  EXPECT_EQ(v.major, 1U);
  EXPECT_EQ(v.minor, 22U);
  EXPECT_EQ(v.patch, 333U);
  ASSERT_EQ(v.pre_release.size(), 3U);
  EXPECT_EQ(std::get<std::string>(v.pre_release[0]), "alpha");
  EXPECT_EQ(std::get<std::uint64_t>(v.pre_release[1]), 7U);
  EXPECT_EQ(std::get<std::string>(v.pre_release[2]), "x-y");
  EXPECT_EQ(v.build_metadata, (std::vector<std::string>{"build", "001", "sha-5"}));
}

TEST(SemanticVersion, ProductVersionParses) {
  const SemanticVersion v = parse_ok("1.1.0");
  EXPECT_EQ(v, (SemanticVersion{1, 1, 0, {}, {}}));
  EXPECT_EQ(v.to_string(), "1.1.0");
}

TEST(SemanticVersion, LargestNumbersFitAndOneMoreOverflows) {
  const SemanticVersion v = parse_ok("18446744073709551615.0.0-18446744073709551615");
  EXPECT_EQ(v.major, UINT64_MAX);
  EXPECT_EQ(std::get<std::uint64_t>(v.pre_release[0]), UINT64_MAX);
  EXPECT_FALSE(parse_semantic_version("18446744073709551616.0.0"));
  EXPECT_FALSE(parse_semantic_version("0.0.99999999999999999999"));
  EXPECT_FALSE(parse_semantic_version("0.0.0-18446744073709551616"));
}

class SemanticVersionRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(SemanticVersionRoundTrip, ToStringGivesTheTextBack) {
  EXPECT_EQ(parse_ok(GetParam()).to_string(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Valid, SemanticVersionRoundTrip,
    ::testing::Values("0.0.0", "1.1.0", "10.20.30", "1.0.0-0", "1.0.0-alpha.0.valid",
                      "1.0.0-0A.is.legal", "1.0.0-x.7.z.92", "1.0.0--", "1.0.0---RC-SNAPSHOT.12",
                      "1.0.0+0.build.1-rc.10000aaa-kk-0.1", "1.2.3----R-S.12.9.1--.12+meta",
                      "1.0.0-alpha+001", "1.0.0+21AF26D3----117B344092BD", "2.0.0-rc.1+build.123"));

struct InvalidCase {
  const char* name;
  const char* text;
  const char* fault;
};

class SemanticVersionInvalid : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(SemanticVersionInvalid, IsAnErrorNamingTheFault) {
  auto version = parse_semantic_version(GetParam().text);
  ASSERT_FALSE(version) << GetParam().text << " parsed as " << version->to_string();
  EXPECT_NE(version.error().description.find(GetParam().fault), std::string::npos)
      << version.error().description;
  EXPECT_NE(version.error().description.find("invalid semantic version"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SemanticVersionInvalid,
    ::testing::Values(
        InvalidCase{"empty", "", "empty"}, InvalidCase{"two_parts", "1.2", "MAJOR.MINOR.PATCH"},
        InvalidCase{"four_parts", "1.2.3.4", "MAJOR.MINOR.PATCH"},
        InvalidCase{"empty_minor", "1..3", "minor version is empty"},
        InvalidCase{"empty_patch", "1.2.", "patch version is empty"},
        InvalidCase{"leading_zero_major", "01.1.1", "leading zero"},
        InvalidCase{"leading_zero_patch", "1.1.01", "leading zero"},
        InvalidCase{"leading_zero_numeric_prerelease", "1.2.3-01", "leading zero"},
        InvalidCase{"leading_zero_in_dotted_prerelease", "1.2.3-0.00.1", "leading zero"},
        InvalidCase{"prefix_v", "v1.2.3", "not a number"},
        InvalidCase{"sign", "+1.2.3", "MAJOR.MINOR.PATCH"},
        InvalidCase{"space", " 1.2.3", "not a number"},
        InvalidCase{"trailing_space", "1.2.3 ", "not a number"},
        InvalidCase{"empty_prerelease", "1.2.3-", "empty identifier"},
        InvalidCase{"empty_prerelease_identifier", "1.2.3-a..b", "empty identifier"},
        InvalidCase{"trailing_dot_prerelease", "1.2.3-a.", "empty identifier"},
        InvalidCase{"empty_build", "1.2.3+", "empty identifier"},
        InvalidCase{"empty_build_identifier", "1.2.3+a..b", "empty identifier"},
        InvalidCase{"second_plus", "1.2.3+a+b", "[0-9A-Za-z-]"},
        InvalidCase{"bad_char_prerelease", "1.2.3-alpha_beta", "[0-9A-Za-z-]"},
        InvalidCase{"non_ascii_build", "1.2.3+\xC3\xA9", "[0-9A-Za-z-]"},
        InvalidCase{"negative", "-1.2.3", "MAJOR.MINOR.PATCH"},
        InvalidCase{"overflow_minor", "1.99999999999999999999.0", "does not fit in 64 bits"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SemanticVersion, StandardPrecedenceChainIsStrictlyIncreasing) {
  const std::vector<std::string> chain = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                          "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                                          "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                                          "1.1.0",       "2.0.0",         "2.1.0",
                                          "2.1.1",       "10.0.0"};
  for (std::size_t i = 0; i < chain.size(); ++i) {
    for (std::size_t j = 0; j < chain.size(); ++j) {
      SCOPED_TRACE(chain[i] + " vs " + chain[j]);
      EXPECT_EQ(compare_precedence(parse_ok(chain[i]), parse_ok(chain[j])), i <=> j);
    }
  }
}

TEST(SemanticVersion, PrecedenceRules) {
  struct Row {
    const char* a;
    const char* b;
    std::strong_ordering expected;
  };
  const Row rows[] = {
      {"1.0.0+build.1", "1.0.0+build.2", std::strong_ordering::equal},  // build metadata ignored
      {"1.0.0-rc.1+x", "1.0.0-rc.1", std::strong_ordering::equal},
      {"1.0.0-1", "1.0.0-a", std::strong_ordering::less},  // numeric below alphanumeric
      {"1.0.0-999", "1.0.0--", std::strong_ordering::less},
      {"1.0.0-2", "1.0.0-10", std::strong_ordering::less},      // numerically, not as text
      {"1.0.0-B", "1.0.0-a", std::strong_ordering::less},       // ASCII order
      {"1.0.0-a.b", "1.0.0-a", std::strong_ordering::greater},  // longer set higher
      {"1.0.0-0", "1.0.0", std::strong_ordering::less},
      {"1.10.0", "1.9.0", std::strong_ordering::greater},
      {"18446744073709551615.0.0", "1.0.0", std::strong_ordering::greater},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
    EXPECT_EQ(compare_precedence(parse_ok(row.a), parse_ok(row.b)), row.expected);
    EXPECT_EQ(compare_precedence(parse_ok(row.b), parse_ok(row.a)), 0 <=> row.expected);
  }
}

TEST(SemanticVersion, EqualityIncludesBuildMetadataPrecedenceDoesNot) {
  const SemanticVersion a = parse_ok("1.0.0+a");
  const SemanticVersion b = parse_ok("1.0.0+b");
  EXPECT_NE(a, b);
  EXPECT_EQ(compare_precedence(a, b), std::strong_ordering::equal);
}

}  // namespace
}  // namespace vex::web
