// Glob patterns for labels: "*" any run of characters, "?" one character, "[...]" a class
// ("[!...]" or "[^...]" negated, ranges "a-z"), "\" escapes the next character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/web/result.hpp"

namespace vex::web {

class Glob {
 public:
  // A malformed glob (an unclosed class, an empty class, a trailing "\") is an error.
  static Result<Glob> compile(std::string_view pattern);
  [[nodiscard]] bool matches(std::string_view text) const noexcept;
  [[nodiscard]] const std::string& source() const noexcept { return source_; }

 private:
  std::string source_;
  struct Token;
  std::vector<std::string> compiled_;  // implementation's choice
  bool literal_ = false;               // no wildcard at all: a plain comparison
};

}  // namespace vex::web
