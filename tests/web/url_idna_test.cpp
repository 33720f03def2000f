// Host parsing against the web-platform-tests IDNA vectors: toascii.json (assorted cases) and
// IdnaTestV2.json (Unicode's IdnaTestV2 converted for URL hosts). Each case is run as the wpt
// harness runs it: "https://" + input + "/x" must parse with that host, or fail when the output
// is null.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <cctype>
#include <map>
#include <sstream>
#include <string_view>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/web/url.hpp"

namespace vex::web {
namespace {

using nlohmann::json;

bool is_surrogate_escape(std::string_view text, std::size_t at, char low, char high) {
  // "\uDxxx" at `at` with the third hex digit in [low, high] (upper or lower case).
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return false;
  if (text[at + 2] != 'd' && text[at + 2] != 'D') return false;
  const char third = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at + 3])));
  return third >= low && third <= high;
}

// The vectors hold lone UTF-16 surrogates ("\ud900"), which JavaScript turns into U+FFFD when it
// hands the string to the URL parser. nlohmann::json refuses them, so they become "\ufffd" here.
std::string replace_lone_surrogates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    if (is_surrogate_escape(text, i, '8', 'B') && is_surrogate_escape(text, i + 6, 'C', 'F')) {
      out.append(text.substr(i, 12));  // a proper pair
      i += 11;
    } else if (is_surrogate_escape(text, i, '8', 'F')) {
      out += "\\ufffd";
      i += 5;
    } else {
      out.append(text.substr(i, 2));  // any other escape, "\\" included
      i += 1;
    }
  }
  return out;
}

json load_json(const std::string& name) {
  std::ifstream in(std::string(VEXLORA_TEST_DATA_DIR) + "/wpt/" + name);
  EXPECT_TRUE(in.good()) << "cannot open " << name;
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(replace_lone_surrogates(text.str()));
}

// The mismatch for one case, or "" when it passes.
std::string run_host_case(const json& test) {
  const std::string input = test.at("input").get<std::string>();
  const auto url = parse_url("https://" + input + "/x");
  if (test.at("output").is_null()) {
    return url ? "parsed to host \"" + std::string(url->host()) + "\", want failure" : "";
  }
  const std::string want = test.at("output").get<std::string>();
  if (!url) return "failed (" + url.error().description + "), want \"" + want + "\"";
  if (url->host() != want || url->hostname() != want || url->pathname() != "/x" ||
      url->href() != "https://" + want + "/x") {
    return "got host \"" + std::string(url->host()) + "\" href \"" + std::string(url->href()) +
           "\", want \"" + want + "\"";
  }
  if (url_host(*url) != std::optional<std::string_view>(want)) return "url_host differs from host";
  return "";
}

// Known failures by input, with the reason, from tests/data/url/idna_known_failures.json.
std::map<std::string, std::string> known_failures_of(const std::string& file) {
  std::ifstream in(std::string(VEXLORA_TEST_DATA_DIR) + "/url/idna_known_failures.json");
  EXPECT_TRUE(in.good()) << "cannot open idna_known_failures.json";
  return json::parse(in).at(file).get<std::map<std::string, std::string>>();
}

// Runs every case of `file`: listed cases must fail, all others pass. The empty input is skipped,
// as the wpt harness skips it: "https:///x" is not a URL with an empty host.
void run_file(const std::string& file) {
  const json cases = load_json(file);
  const auto known = known_failures_of(file);
  int total = 0;
  int passed = 0;
  int skipped = 0;
  for (const json& test : cases) {
    if (test.is_string()) continue;  // comments
    const std::string input = test.at("input").get<std::string>();
    if (input.empty()) {
      ++skipped;
      continue;
    }
    ++total;
    SCOPED_TRACE(file + ": " + json(input).dump());
    const std::string mismatch = run_host_case(test);
    const auto listed = known.find(input);
    if (mismatch.empty()) {
      ++passed;
      EXPECT_EQ(listed, known.end()) << "listed as a known failure but passes now: remove it";
    } else {
      EXPECT_NE(listed, known.end()) << "unexpected failure: " << mismatch;
    }
  }
  std::cout << "[ " << file << " ] " << passed << " of " << total << " cases pass, "
            << total - passed
            << " fail as listed in idna_known_failures.json (newer Unicode than ICU's), " << skipped
            << " skipped (empty input)\n";
}

TEST(UrlIdna, ToAsciiVectorsGiveTheHostOrFailure) { run_file("toascii.json"); }

TEST(UrlIdna, IdnaTestV2VectorsGiveTheHostOrFailure) { run_file("IdnaTestV2.json"); }

}  // namespace
}  // namespace vex::web
