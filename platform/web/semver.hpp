// Semantic Versioning 2.0.0 (https://semver.org/spec/v2.0.0.html).
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/web/result.hpp"

namespace vex::web {

// A pre-release identifier is numeric (no leading zero) or alphanumeric.
using PrereleaseIdentifier = std::variant<std::uint64_t, std::string>;

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<PrereleaseIdentifier> pre_release;
  std::vector<std::string> build_metadata;

  [[nodiscard]] std::string to_string() const;
  // Equality compares every field, build metadata included.
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Precedence as section 11 of the standard defines it: build metadata does not take part.
std::strong_ordering compare_precedence(const SemanticVersion& a, const SemanticVersion& b);

Result<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace vex::web
