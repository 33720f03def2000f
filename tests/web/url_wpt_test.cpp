// The web-platform-tests URL vectors (tests/data/wpt/urltestdata.json) through parse_url: every
// component of every case. Cases we fail on purpose or cannot pass are listed below with the
// reason; a listed case that starts passing fails the test so the list stays honest.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/web/url.hpp"

namespace vex::web {
namespace {

using nlohmann::json;

json load_json(const std::string& name) {
  std::ifstream in(std::string(VEXLORA_TEST_DATA_DIR) + "/wpt/" + name);
  EXPECT_TRUE(in.good()) << "cannot open " << name;
  return json::parse(in);
}

// Parses a copy of `input` held in a heap buffer of exactly its size, so AddressSanitizer reports
// any read past the end.
Result<Url> parse_exact(const std::string& input, const Url* base) {
  const std::unique_ptr<char[]> copy(new char[input.size() + (input.empty() ? 1 : 0)]);
  std::memcpy(copy.get(), input.data(), input.size());
  return parse_url(std::string_view(copy.get(), input.size()), base);
}

// Cases of urltestdata.json we do not pass, keyed by input (and base when the input repeats),
// with the reason. Empty: every case passes.
const std::map<std::string, std::string>& known_failures() {
  static const std::map<std::string, std::string> list = {};
  return list;
}

struct Outcome {
  std::vector<std::string> mismatches;  // "component: got X, want Y"
  bool guard_relevant = false;          // a mismatch in failure, host or hostname
};

Outcome run_case(const json& test) {
  Outcome outcome;
  const std::string input = test.at("input").get<std::string>();
  std::optional<Url> base;
  if (test.contains("base") && !test.at("base").is_null()) {
    auto parsed_base = parse_exact(test.at("base").get<std::string>(), nullptr);
    if (!parsed_base) {
      outcome.mismatches.push_back("base does not parse: " + parsed_base.error().description);
      outcome.guard_relevant = true;
      return outcome;
    }
    base = std::move(*parsed_base);
  }
  const auto url = parse_exact(input, base ? &*base : nullptr);
  const bool want_failure = test.value("failure", false);
  if (want_failure || !url) {
    if (want_failure != !url) {
      outcome.mismatches.push_back(want_failure
                                       ? "parsed to " + std::string(url->href()) + ", want failure"
                                       : "failed (" + url.error().description + "), want success");
      outcome.guard_relevant = true;
    }
    return outcome;
  }
  if (!url->validate())
    outcome.mismatches.push_back("validate() is false for " + std::string(url->href()));
  const auto check = [&](const char* name, const std::string& got, bool guard) {
    if (!test.contains(name)) return;
    const std::string want = test.at(name).get<std::string>();
    if (got != want) {
      outcome.mismatches.push_back(std::string(name) + ": got \"" + got + "\", want \"" + want +
                                   "\"");
      outcome.guard_relevant = outcome.guard_relevant || guard;
    }
  };
  check("href", std::string(url->href()), false);
  check("origin", url->origin(), false);
  check("protocol", std::string(url->protocol()), false);
  check("username", std::string(url->username()), false);
  check("password", std::string(url->password()), false);
  check("host", std::string(url->host()), true);
  check("hostname", std::string(url->hostname()), true);
  check("port", std::string(url->port()), false);
  check("pathname", std::string(url->pathname()), false);
  check("search", std::string(url->search()), false);
  check("hash", std::string(url->hash()), false);
  // Parsing the serialisation again gives the same URL.
  if (outcome.mismatches.empty()) {
    const auto again = parse_url(url->href());
    if (!again || again->href() != url->href())
      outcome.mismatches.push_back("href does not parse back to itself");
  }
  return outcome;
}

std::string case_key(const json& test) {
  std::string key = test.at("input").get<std::string>();
  if (test.contains("base") && !test.at("base").is_null())
    key += "  (base " + test.at("base").get<std::string>() + ")";
  return key;
}

TEST(UrlWpt, EveryCaseOfUrlTestDataMatchesEveryComponent) {
  const json cases = load_json("urltestdata.json");
  int total = 0;
  int passed = 0;
  int comments = 0;
  for (const json& test : cases) {
    if (test.is_string()) {
      ++comments;  // plain strings are comments
      continue;
    }
    ++total;
    const std::string key = case_key(test);
    SCOPED_TRACE(key);
    const Outcome outcome = run_case(test);
    const auto known = known_failures().find(key);
    if (outcome.mismatches.empty()) {
      ++passed;
      EXPECT_EQ(known, known_failures().end())
          << "listed as a known failure but passes now: remove it";
      continue;
    }
    std::string detail;
    for (const auto& mismatch : outcome.mismatches) detail += "\n  " + mismatch;
    EXPECT_FALSE(outcome.guard_relevant)
        << "host, hostname or failure differ (the navigation guard relies on them):" << detail;
    EXPECT_NE(known, known_failures().end()) << "unexpected failure:" << detail;
  }
  std::cout << "[ urltestdata ] " << passed << " of " << total << " cases pass (" << comments
            << " comment strings skipped)\n";
  EXPECT_GE(passed * 100, total * 99);
}

}  // namespace
}  // namespace vex::web
