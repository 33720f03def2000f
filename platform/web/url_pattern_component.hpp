// One compiled URL Pattern component (https://urlpattern.spec.whatwg.org/#component): its
// canonical pattern string, its group names and how it matches. A component that is plain text,
// a full wildcard, or plain text followed by a full wildcard (such as the "/*" of
// "https://host/*") matches by comparison and never runs a regular expression.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/result.hpp"
#include "platform/web/url_pattern.hpp"
#include "platform/web/url_pattern_parser.hpp"
#include "platform/web/url_pattern_regex.hpp"

namespace vex::web::url_pattern {

class Component {
 public:
  // https://urlpattern.spec.whatwg.org/#compile-a-component
  static Result<Component> compile(std::string_view input, const EncodingCallback& encode,
                                   const PatternOptions& options);
  // The same, made in `out` (a default-constructed component), which is left as it was on error.
  static Result<void> compile_into(Component& out, std::string_view input,
                                   const EncodingCallback& encode, const PatternOptions& options);

  [[nodiscard]] const std::string& pattern_string() const noexcept { return pattern_string_; }
  [[nodiscard]] bool has_regexp_groups() const noexcept { return has_regexp_groups_; }
  // False when matching is a plain comparison (fixed text, wildcard, fixed text + wildcard).
  [[nodiscard]] bool uses_regular_expression() const noexcept { return regexp_ != nullptr; }

  // RegExpBuiltinExec(component's regular expression, input) is not null.
  [[nodiscard]] bool test(std::string_view input) const;
  // https://urlpattern.spec.whatwg.org/#create-a-component-match-result, or nullopt for no match.
  [[nodiscard]] std::optional<UrlPatternComponentResult> exec(std::string_view input) const;

  // https://urlpattern.spec.whatwg.org/#protocol-component-matches-a-special-scheme
  [[nodiscard]] bool matches_a_special_scheme() const;

 private:
  enum class Kind : std::uint8_t {
    fixed,            // the input must equal text_
    wildcard,         // any input without a line terminator; one group, the whole input
    prefix_wildcard,  // text_ followed by a wildcard run; one group, the rest
    regexp,           // regexp_
  };

  // The plain shapes (see split_plain_pattern) without a part list; nullopt where the general
  // steps must run (an encoded suffix that is not empty).
  static std::optional<Result<void>> compile_plain(Component& out, const PlainPattern& plain,
                                                   const EncodingCallback& encode,
                                                   const PatternOptions& options);

  std::string pattern_string_;
  Kind kind_ = Kind::regexp;
  std::string text_;
  std::shared_ptr<const RegularExpression> regexp_;
  std::vector<std::string> names_;
  // Per name: the group is generated as "(...)?" (optional, no prefix or suffix).
  std::vector<bool> bare_optional_;
  bool has_regexp_groups_ = false;
};

}  // namespace vex::web::url_pattern
