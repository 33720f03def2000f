// The URL Pattern pattern parser (https://urlpattern.spec.whatwg.org/#parsing-patterns): a
// component's pattern string becomes a part list, from which the pattern string is generated
// again (canonical form) and the regular expression is generated.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/result.hpp"

namespace vex::web::url_pattern {

// https://urlpattern.spec.whatwg.org/#part-type
enum class PartType : std::uint8_t { fixed_text, regexp, segment_wildcard, full_wildcard };
// https://urlpattern.spec.whatwg.org/#part-modifier
enum class PartModifier : std::uint8_t { none, optional, zero_or_more, one_or_more };

// https://urlpattern.spec.whatwg.org/#part
struct Part {
  PartType type = PartType::fixed_text;
  std::string value;  // fixed text (already encoded) or the regexp text
  PartModifier modifier = PartModifier::none;
  std::string name;
  std::string prefix;
  std::string suffix;
};

// https://urlpattern.spec.whatwg.org/#options. A delimiter or prefix is one code point or none;
// both are ASCII here, so a string of length 0 or 1.
struct PatternOptions {
  std::string delimiter_code_point;
  std::string prefix_code_point;
  bool ignore_case = false;
};

// https://urlpattern.spec.whatwg.org/#default-options, #hostname-options, #pathname-options
PatternOptions default_options();
PatternOptions hostname_options();
PatternOptions pathname_options();

// https://urlpattern.spec.whatwg.org/#encoding-callback: canonicalises one piece of fixed text.
using EncodingCallback = std::function<Result<std::string>(std::string_view)>;

// Plain text with or without one "*" at its end ("example.com", "*", "/*", "/static/*"): the shape
// whose part list follows from the parser's steps without tokenizing. Every code point before the
// "*" is a char token; with a "*", a last char token equal to the prefix code point becomes the
// wildcard's prefix. The part list is a fixed-text part of `fixed` when it is not empty, then, with
// `wildcard`, a full wildcard named "0" with `prefix` and an empty suffix (before encoding).
struct PlainPattern {
  std::string_view fixed;
  std::string_view prefix;
  bool wildcard = false;
};
std::optional<PlainPattern> split_plain_pattern(std::string_view input,
                                                const PatternOptions& options) noexcept;

// https://urlpattern.spec.whatwg.org/#parse-a-pattern-string
Result<std::vector<Part>> parse_pattern_string(std::string_view input,
                                               const PatternOptions& options,
                                               const EncodingCallback& encode);

// https://urlpattern.spec.whatwg.org/#generate-a-regular-expression-and-name-list. The expression
// is in ECMAScript syntax, anchored with "^" and "$".
struct RegularExpressionAndNames {
  std::string regular_expression;
  std::vector<std::string> names;
};
RegularExpressionAndNames generate_regular_expression_and_name_list(const std::vector<Part>& parts,
                                                                    const PatternOptions& options);

// https://urlpattern.spec.whatwg.org/#generate-a-pattern-string
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options);

// https://urlpattern.spec.whatwg.org/#generate-a-segment-wildcard-regexp
std::string generate_segment_wildcard_regexp(const PatternOptions& options);
// https://urlpattern.spec.whatwg.org/#full-wildcard-regexp-value
inline constexpr std::string_view full_wildcard_regexp_value = ".*";

// https://urlpattern.spec.whatwg.org/#escape-a-pattern-string
std::string escape_pattern_string(std::string_view input);
// https://urlpattern.spec.whatwg.org/#escape-a-regexp-string
std::string escape_regexp_string(std::string_view input);

}  // namespace vex::web::url_pattern
