// Runs the web-platform-tests URL Pattern vectors (tests/data/wpt/urlpatterntestdata.json) the way
// the wpt harness (urlpattern/resources/urlpattern-test.js) does, against our UrlPattern: the
// constructor (error or the eight pattern strings), test() and exec() with every group.
//
// Every case passes, fails with a listed reason, or is skipped with a listed reason; the counts are
// printed. A listed failure that starts to pass fails the test, so the list stays true.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/web/url_pattern.hpp"

namespace vex::web {
namespace {

using nlohmann::json;

// Loads the web-platform-tests URL Pattern JSON and rewrites lone surrogate escapes so the text
// can be parsed as UTF-8. Each non-string entry goes through construct, which mirrors the
// JavaScript constructor overloads, and then run_case, which compares the eight pattern strings
// and the test()/exec() results. When a case leaves a component out, default_expected_component
// rebuilds the harness default from the pattern dictionary, the base URL or "*". Each case ends as
// passed, known failure, skipped or unexpected failure. component_names must stay in
// UrlPatternComponent order because run_case casts the index to that enum.
constexpr const char* component_names[url_pattern_component_count] = {
    "protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"};

// Cases our implementation does not pass, each with the reason. Keyed by the case's label.
const std::map<std::string, std::string>& known_failures() {
  // Empty, so every case that is not skipped must pass. An entry is keyed by the exact text
  // label() builds for that case.
  static const std::map<std::string, std::string> list = {};
  return list;
}

// Cases the C++ interface cannot express, each with the reason.
std::string skip_reason(const json& entry) {
  const json& inputs = entry.value("inputs", json::array());
  // Two inputs with a dictionary first is the init-plus-base form. The string-plus-base form has a
  // string first and runs normally.
  if (inputs.size() == 2 && inputs[0].is_object()) {
    return "test()/exec() with a URLPatternInit and a base URL: the C++ overloads take no base URL "
           "with an init, "
           "so the TypeError case cannot be written";
  }
  return "";
}

std::string label(const json& entry) {
  // Used both as the SCOPED_TRACE text and as the known_failures key, so it must come out the same
  // on every run: the pattern and inputs dumped as JSON.
  return "Pattern: " + entry["pattern"].dump() +
         " Inputs: " + entry.value("inputs", json::array()).dump();
}

UrlPatternInit to_init(const json& object) {
  UrlPatternInit init;
  // Copies a key only when it is present, so absent keys stay nullopt rather than becoming empty
  // strings. get<std::string> throws on a non-string value, and the caller's try turns that into a
  // fault.
  auto take = [&object](const char* key, std::optional<std::string>& field) {
    if (object.contains(key)) field = object[key].get<std::string>();
  };
  take("protocol", init.protocol);
  take("username", init.username);
  take("password", init.password);
  take("hostname", init.hostname);
  take("port", init.port);
  take("pathname", init.pathname);
  take("search", init.search);
  take("hash", init.hash);
  take("baseURL", init.base_url);
  return init;
}

// new URLPattern(...pattern), with JavaScript's overload resolution: (input, baseURL, options) or
// (input, options). A dictionary in the baseURL position is converted to a string, as WebIDL does.
Result<UrlPattern> construct(const json& pattern) {
  // No arguments stands for new URLPattern(), which is treated as an empty dictionary.
  if (pattern.empty()) return UrlPattern::parse(UrlPatternInit{});
  UrlPatternOptions options;
  std::optional<std::string> base;
  // With two arguments, an object second means (input, options); otherwise the second is a base
  // URL. With three arguments, the second is always the base.
  if (pattern.size() >= 2) {
    if (pattern.size() == 2 && pattern[1].is_object()) {
      options.ignore_case = pattern[1].value("ignoreCase", false);
    } else {
      base =
          pattern[1].is_string() ? pattern[1].get<std::string>() : std::string("[object Object]");
      if (pattern.size() == 3) {
        // A string where the options dictionary goes cannot be converted to one.
        if (!pattern[2].is_object())
          return make_error("TypeError: the options are not a dictionary");
        options.ignore_case = pattern[2].value("ignoreCase", false);
      }
    }
  }
  if (pattern[0].is_string()) {
    const std::string input = pattern[0].get<std::string>();
    if (base) return UrlPattern::parse(input, std::string_view(*base), options);
    return UrlPattern::parse(input, std::nullopt, options);
  }
  // JavaScript throws a TypeError for a base URL beside a dictionary, so this returns an error
  // result too.
  if (base) return make_error("TypeError: a base URL given with a URLPatternInit");
  return UrlPattern::parse(to_init(pattern[0]), options);
}

// The pattern string the harness expects for a component when the case does not list it.
std::string default_expected_component(const json& entry, const std::string& component) {
  const json& pattern = entry["pattern"];
  std::optional<std::string> base;
  // The base comes from the dictionary's baseURL or else from a string second argument. An options
  // object in that position gives no base.
  if (!pattern.empty() && pattern[0].is_object() && pattern[0].contains("baseURL")) {
    base = pattern[0]["baseURL"].get<std::string>();
  } else if (pattern.size() > 1 && pattern[1].is_string()) {
    base = pattern[1].get<std::string>();
  }
  // For each component, the components that come before it in a URL.
  static const std::map<std::string, std::vector<std::string>> earlier = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  // A component the case lists as exactly empty is expected to be "".
  const std::set<std::string> exactly_empty =
      entry.value("exactly_empty_components", std::set<std::string>{});
  if (exactly_empty.contains(component)) return "";
  // A component the pattern dictionary gives is expected as written.
  if (!pattern.empty() && pattern[0].is_object() && pattern[0].contains(component) &&
      !pattern[0][component].get<std::string>().empty()) {
    return pattern[0][component].get<std::string>();
  }
  if (!pattern.empty() && pattern[0].is_object()) {
    for (const std::string& c : earlier.at(component)) {
      if (pattern[0].contains(c)) return "*";
    }
  }
  // Username and password never inherit from the base. search and hash drop their leading '?' or
  // '#'.
  if (base && component != "username" && component != "password") {
    auto url = parse_url(*base);
    if (!url) return "<base URL does not parse>";
    if (component == "protocol") return std::string(url->scheme());
    if (component == "hostname") return std::string(url->hostname());
    if (component == "port") return std::string(url->port());
    if (component == "pathname") return std::string(url->pathname());
    if (component == "search")
      return url->search().empty() ? "" : std::string(url->search().substr(1));
    if (component == "hash") return url->hash().empty() ? "" : std::string(url->hash().substr(1));
  }
  return "*";
}

// Runs one case; returns the faults found (empty: the case passes).
std::vector<std::string> run_case(const json& entry) {
  std::vector<std::string> faults;
  auto pattern = construct(entry["pattern"]);
  const json expected_obj = entry.value("expected_obj", json::object());
  // The harness marks constructor errors with the string "error". Such a case only checks that
  // parsing failed.
  if (expected_obj.is_string() && expected_obj == "error") {
    if (pattern) faults.push_back("constructor: expected an error, got a pattern");
    return faults;
  }
  if (!pattern) {
    faults.push_back("constructor failed: " + pattern.error().description);
    return faults;
  }
  for (std::size_t i = 0; i < url_pattern_component_count; ++i) {
    const std::string name = component_names[i];
    const std::string expected = expected_obj.contains(name)
                                     ? expected_obj[name].get<std::string>()
                                     : default_expected_component(entry, name);
    const std::string_view actual = pattern->component(static_cast<UrlPatternComponent>(i));
    if (actual != expected) {
      faults.push_back("pattern." + name + " is \"" + std::string(actual) + "\", expected \"" +
                       expected + "\"");
    }
  }
  // Cases without expected_match check the constructor only.
  if (!entry.contains("expected_match")) return faults;

  const json inputs = entry.value("inputs", json::array());
  // Both start as non-error values, so each branch below only assigns.
  Result<bool> tested = false;
  Result<std::optional<UrlPatternResult>> executed = std::optional<UrlPatternResult>();
  if (inputs.empty()) {
    tested = pattern->test(UrlPatternInit{});
    executed = pattern->exec(UrlPatternInit{});
  } else if (inputs[0].is_object()) {
    tested = pattern->test(to_init(inputs[0]));
    executed = pattern->exec(to_init(inputs[0]));
  } else {
    const std::string input = inputs[0].get<std::string>();
    std::optional<std::string> base;
    // A second input is the base URL for the string overloads.
    if (inputs.size() > 1) base = inputs[1].get<std::string>();
    tested = base ? pattern->test(input, std::string_view(*base)) : pattern->test(input);
    executed = base ? pattern->exec(input, std::string_view(*base)) : pattern->exec(input);
  }
  if (!tested || !executed) {
    faults.push_back("test()/exec() failed: " +
                     (tested ? executed.error().description : tested.error().description));
    return faults;
  }
  const json& expected_match = entry["expected_match"];
  // A null expected_match means no match, so test() must be false exactly when it is null.
  if (*tested != !expected_match.is_null()) {
    faults.push_back(std::string("test() gave ") + (*tested ? "true" : "false"));
  }
  if (expected_match.is_null()) {
    if (executed->has_value()) faults.push_back("exec() matched, expected null");
    return faults;
  }
  if (!executed->has_value()) {
    faults.push_back("exec() gave null, expected a match");
    return faults;
  }
  const std::set<std::string> exactly_empty =
      entry.value("exactly_empty_components", std::set<std::string>{});
  for (std::size_t i = 0; i < url_pattern_component_count; ++i) {
    const std::string name = component_names[i];
    json expected;
    if (expected_match.contains(name)) {
      expected = expected_match[name];
    } else {
      // An unlisted component expects empty input with an empty "0" group, or no groups at all
      // when the case lists it as exactly empty.
      expected = {{"input", ""}, {"groups", json::object()}};
      if (!exactly_empty.contains(name)) expected["groups"]["0"] = "";
    }
    const UrlPatternComponentResult& actual = (*executed)->components[i];
    json actual_json = {{"input", actual.input}, {"groups", json::object()}};
    for (const auto& [group, value] : actual.groups) {
      // An unmatched optional group becomes JSON null, which compares unequal to an empty string.
      actual_json["groups"][group] = value ? json(*value) : json(nullptr);
    }
    if (actual_json != expected) {
      faults.push_back("exec()." + name + " is " + actual_json.dump() + ", expected " +
                       expected.dump());
    }
  }
  return faults;
}

// The vectors hold lone UTF-16 surrogates ("\uD83D "), which no UTF-8 string can carry. The
// URLPattern interface takes USVStrings, which turn each lone surrogate into U+FFFD; do the same
// to the JSON text before parsing it.
std::string replace_lone_surrogate_escapes(const std::string& text) {
  auto surrogate_at = [&text](std::size_t i, char first_low, char first_high) {
    if (i + 6 > text.size() || text[i] != '\\' || (text[i + 1] != 'u')) return false;
    const char d = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 2])));
    const char e = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 3])));
    return d == 'D' && e >= first_low && e <= first_high;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escaped backslash is copied as a pair and skipped, so a 'u' after a literal backslash is
    // not read as an escape.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {  // an escaped backslash
      out += "\\\\";
      ++i;
      continue;
    }
    // A high surrogate followed by a low one is a valid pair and is copied as all twelve
    // characters. Alone, it becomes U+FFFD and the six-character escape is skipped: five here plus
    // the loop increment.
    if (surrogate_at(i, '8', 'B')) {
      if (surrogate_at(i + 6, 'C', 'F')) {
        out.append(text, i, 12);
        i += 11;
      } else {
        out += "\\uFFFD";
        i += 5;
      }
      continue;
    }
    // A low surrogate reaching this point is lone, because the low half of any pair was consumed
    // with its high half.
    if (surrogate_at(i, 'C', 'F')) {
      out += "\\uFFFD";
      i += 5;
      continue;
    }
    out += text[i];
  }
  return out;
}

TEST(UrlPatternWpt, VectorsPassOrAreListedWithAReason) {
  std::ifstream file(std::string(VEXLORA_TEST_DATA_DIR) + "/wpt/urlpatterntestdata.json");
  ASSERT_TRUE(file) << "cannot open urlpatterntestdata.json";
  std::stringstream text;
  text << file.rdbuf();
  const json data = json::parse(replace_lone_surrogate_escapes(text.str()));
  std::size_t cases = 0, passed = 0, listed_failures = 0, comments = 0;
  std::vector<std::string> skipped;
  for (const json& entry : data) {
    // String entries are comments in the data file and are counted apart from cases.
    if (entry.is_string()) {
      ++comments;
      continue;
    }
    ++cases;
    const std::string name = label(entry);
    SCOPED_TRACE(name);
    if (const std::string reason = skip_reason(entry); !reason.empty()) {
      skipped.push_back(name + " -- " + reason);
      continue;
    }
    std::vector<std::string> faults;
    try {
      // nlohmann throws on type mismatches, so catching here turns one malformed entry into a
      // fault instead of ending the run.
      faults = run_case(entry);
    } catch (const std::exception& e) {
      faults.push_back(std::string("exception: ") + e.what());
    }
    const auto known = known_failures().find(name);
    if (faults.empty()) {
      ++passed;
      EXPECT_EQ(known, known_failures().end())
          << "listed as a known failure but passes now; remove it from the list";
      continue;
    }
    std::ostringstream all;
    for (const std::string& fault : faults) all << "\n  " << fault;
    if (known != known_failures().end()) {
      ++listed_failures;
      std::cout << "[ known failure ] " << name << " -- " << known->second << all.str() << "\n";
      continue;
    }
    ADD_FAILURE() << "unexpected failure:" << all.str();
  }
  for (const std::string& skip : skipped) std::cout << "[ skipped ] " << skip << "\n";
  std::cout << "[ urlpatterntestdata ] " << passed << " of " << cases << " cases pass, "
            << listed_failures << " known failures, " << skipped.size() << " skipped (" << comments
            << " comment strings)\n";
  // A floor that holds even if the known-failure list grows. The multiplication avoids integer
  // division, so with 400 cases at least 380 must pass.
  EXPECT_GE(passed * 100, cases * 95) << "fewer than 95% of the cases pass";
}

}  // namespace
}  // namespace vex::web
