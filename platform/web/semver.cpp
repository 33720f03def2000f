/*
 * Parses Semantic Versioning 2.0.0 text into SemanticVersion, prints it back and ranks versions by
 * precedence. parse_semantic_version cuts the text at the first "+" and then at the first "-"
 * before that. It checks the three-part core with parse_numeric and the dotted lists with
 * split_identifiers. Each failure comes back as an Error whose message quotes the whole input.
 * Pre-release identifiers made only of digits are stored as numbers and the rest as strings, and
 * compare_precedence ranks them by that split. to_string rebuilds the text from the fields, so a
 * parsed version prints back as it was written.
 */
#include "platform/web/semver.hpp"

#include <algorithm>
#include <limits>

namespace vex::web {

namespace {

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_identifier_char(char c) noexcept {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// The whole input is quoted in every message, so a caller can show the error without also keeping
// the text.
Error version_error(std::string_view text, const std::string& what) {
  return make_error("invalid semantic version \"" + std::string(text) + "\": " + what);
}

// <numeric identifier>: "0" or a digit 1-9 followed by digits, within 64 bits.
Result<std::uint64_t> parse_numeric(std::string_view text, std::string_view part,
                                    const char* name) {
  if (part.empty()) return version_error(text, std::string(name) + " is empty");
  if (!std::all_of(part.begin(), part.end(), is_digit)) {
    return version_error(text,
                         std::string(name) + " \"" + std::string(part) + "\" is not a number");
  }
  // A lone "0" is allowed, but "01" is refused, as are any digits starting with zero.
  if (part.size() > 1 && part.front() == '0') {
    return version_error(text,
                         std::string(name) + " \"" + std::string(part) + "\" has a leading zero");
  }
  std::uint64_t value = 0;
  for (const char c : part) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checks for overflow before multiplying. For "18446744073709551616", value is
    // 1844674407370955161 before the last digit 6, and (max - 6) / 10 is 1844674407370955160, so
    // it is refused. A last digit of 5 passes and gives exactly the 64-bit maximum.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return version_error(
          text, std::string(name) + " \"" + std::string(part) + "\" does not fit in 64 bits");
    }
    value = value * 10 + digit;
  }
  return value;
}

// Splits `part` at "." into identifiers, each non-empty and of [0-9A-Za-z-] only.
Result<std::vector<std::string_view>> split_identifiers(std::string_view text,
                                                        std::string_view part, const char* name) {
  std::vector<std::string_view> identifiers;
  std::size_t start = 0;
  while (true) {
    // The views point into `text`, so they are valid only while the caller's text lives. The
    // caller copies them into strings before returning.
    const std::size_t dot = part.find('.', start);
    const std::string_view identifier =
        part.substr(start, dot == std::string_view::npos ? part.npos : dot - start);
    // An empty identifier is caught here: "1.0.0-" gives an empty list, and "alpha..1" or a
    // trailing dot gives an empty piece.
    if (identifier.empty())
      return version_error(text, std::string(name) + " has an empty identifier");
    if (!std::all_of(identifier.begin(), identifier.end(), is_identifier_char)) {
      return version_error(text, std::string(name) + " identifier \"" + std::string(identifier) +
                                     "\" holds a character other than [0-9A-Za-z-]");
    }
    identifiers.push_back(identifier);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return identifiers;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  if (text.empty()) return version_error(text, "the text is empty");
  SemanticVersion version;

  // <valid semver> ::= <version core> ["-" <pre-release>] ["+" <build>]
  std::string_view rest = text;
  std::string_view build;
  bool has_build = false;
  // The split at "+" comes first, so a hyphen inside build metadata ("1.0.0+build-1") is never
  // taken as the start of a pre-release.
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    build = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    has_build = true;
  }
  std::string_view pre_release;
  bool has_pre_release = false;
  // Only the first "-" splits. In "1.0.0-alpha-1" the pre-release is "alpha-1", because the core
  // itself can hold no hyphen.
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    pre_release = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    has_pre_release = true;
  }

  // <version core> ::= <major> "." <minor> "." <patch>
  const std::size_t first_dot = rest.find('.');
  const std::size_t second_dot =
      first_dot == std::string_view::npos ? first_dot : rest.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos ||
      rest.find('.', second_dot + 1) != std::string_view::npos) {
    return version_error(text, "expected MAJOR.MINOR.PATCH");
  }
  auto major = parse_numeric(text, rest.substr(0, first_dot), "major version");
  // The moved Error converts to a Result<SemanticVersion> through the Error constructor, so the
  // first failing part's message is returned.
  if (!major) return std::move(major).error();
  auto minor =
      parse_numeric(text, rest.substr(first_dot + 1, second_dot - first_dot - 1), "minor version");
  if (!minor) return std::move(minor).error();
  auto patch = parse_numeric(text, rest.substr(second_dot + 1), "patch version");
  if (!patch) return std::move(patch).error();
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;

  if (has_pre_release) {
    auto identifiers = split_identifiers(text, pre_release, "pre-release");
    if (!identifiers) return std::move(identifiers).error();
    for (const std::string_view identifier : *identifiers) {
      // An all-digit identifier goes through parse_numeric, which refuses a leading zero ("01")
      // and overflow. "0a" has a letter, so it is kept as a string.
      if (std::all_of(identifier.begin(), identifier.end(), is_digit)) {
        auto number = parse_numeric(text, identifier, "numeric pre-release identifier");
        if (!number) return std::move(number).error();
        version.pre_release.emplace_back(*number);
      } else {
        version.pre_release.emplace_back(std::string(identifier));
      }
    }
  }
  if (has_build) {
    // Build identifiers may have leading zeros ("+001" is valid).
    auto identifiers = split_identifiers(text, build, "build metadata");
    if (!identifiers) return std::move(identifiers).error();
    for (const std::string_view identifier : *identifiers)
      version.build_metadata.emplace_back(identifier);
  }
  return version;
}

std::string SemanticVersion::to_string() const {
  std::string out =
      std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  for (std::size_t i = 0; i < pre_release.size(); ++i) {
    out += i == 0 ? '-' : '.';
    // Numeric identifiers print with std::to_string. Leading zeros were refused at parse time, so
    // the digits match the input.
    if (const auto* number = std::get_if<std::uint64_t>(&pre_release[i])) {
      out += std::to_string(*number);
    } else {
      out += std::get<std::string>(pre_release[i]);
    }
  }
  for (std::size_t i = 0; i < build_metadata.size(); ++i) {
    out += i == 0 ? '+' : '.';
    out += build_metadata[i];
  }
  return out;
}

std::strong_ordering compare_precedence(const SemanticVersion& a, const SemanticVersion& b) {
  // 11.2: major, minor and patch compared numerically.
  if (const auto order = a.major <=> b.major; order != 0) return order;
  if (const auto order = a.minor <=> b.minor; order != 0) return order;
  if (const auto order = a.patch <=> b.patch; order != 0) return order;
  // 11.3: a pre-release version has lower precedence than the normal version.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // Compares the bools, and a version with no pre-release (true) ranks above one with a
    // pre-release (false). For 1.0.0-alpha against 1.0.0 this gives less, and it gives equal when
    // both lists are empty.
    return a.pre_release.empty() <=> b.pre_release.empty();
  }
  // 11.4: identifier by identifier; numeric ones numerically, alphanumeric ones in ASCII order,
  // numeric lower than alphanumeric; a shorter set is lower when all preceding ones are equal.
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    const PrereleaseIdentifier& x = a.pre_release[i];
    const PrereleaseIdentifier& y = b.pre_release[i];
    if (x.index() != y.index()) {
      return x.index() <=> y.index();  // index 0 (numeric) before index 1 (alphanumeric)
    }
    if (const auto* nx = std::get_if<std::uint64_t>(&x)) {
      if (const auto order = *nx <=> std::get<std::uint64_t>(y); order != 0) return order;
    } else {
      // std::string::compare orders by character code, which gives the ASCII order that section
      // 11.4 requires for these [0-9A-Za-z-] identifiers.
      const int c = std::get<std::string>(x).compare(std::get<std::string>(y));
      if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    }
  }
  // When all shared identifiers are equal, the longer list ranks higher: "alpha" is below
  // "alpha.1". Build metadata is never looked at, so "1.0.0+a" and "1.0.0+b" compare equal here
  // even though operator== differs.
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace vex::web
