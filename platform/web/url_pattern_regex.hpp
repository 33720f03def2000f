// The regular expression engine behind URL Pattern components (the seam): the pattern parser
// generates ECMAScript regular expressions, to be run with the "v" flag (and "i" for ignoreCase);
// this unit checks them against the ECMAScript grammar, rewrites the constructs whose meaning
// differs in ICU (\d, \w, \s, ".", "$", \v, "[^]", ...) and runs them with icu::RegexPattern.
//
// A compiled expression is immutable and may be used from several threads at once: every match
// makes its own icu::RegexMatcher (RegexPattern is thread-safe, RegexMatcher is not).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/result.hpp"

namespace vex::web::url_pattern {

class RegularExpression {
 public:
  // The captures of a match: groups 1..n, nullopt for a group that took no part in the match.
  using Captures = std::vector<std::optional<std::string>>;

  // RegExpCreate(pattern, "v" or "vi"): an expression that is not valid ECMAScript (with the "v"
  // flag) or that ICU cannot run is an error naming the fault.
  static Result<std::shared_ptr<const RegularExpression>> compile(
      std::string_view ecmascript_pattern, bool ignore_case);

  ~RegularExpression();
  RegularExpression(const RegularExpression&) = delete;
  RegularExpression& operator=(const RegularExpression&) = delete;

  // Runs the expression on `input` (UTF-8) from its start, as RegExpBuiltinExec does for the
  // anchored expressions URL Pattern generates. A match that exceeds the engine's time limit
  // (catastrophic backtracking) counts as no match.
  [[nodiscard]] std::optional<Captures> exec(std::string_view input) const;
  [[nodiscard]] bool test(std::string_view input) const;

 private:
  struct Engine;
  explicit RegularExpression(std::unique_ptr<Engine> engine);
  std::unique_ptr<Engine> engine_;
};

// Rewrites an ECMAScript ("v" flag) regular expression into ICU's syntax, or fails naming what is
// not valid ECMAScript. Exposed for tests.
Result<std::string> translate_ecmascript_to_icu(std::string_view ecmascript_pattern);

}  // namespace vex::web::url_pattern
