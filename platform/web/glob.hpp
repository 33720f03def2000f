// Glob patterns for labels: "*" any run of characters, "?" one character, "[...]" a class
// ("[!...]" or "[^...]" negated, ranges "a-z"), "\" escapes the next character.
//
// A character is one UTF-8 code point; in the text matched, a byte that does not start a valid
// UTF-8 sequence counts as one character of its own (it matches "?" and negated classes only).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/web/result.hpp"

namespace vex::web {

class Glob {
 public:
  // A malformed glob (an unclosed class, an empty class, a reversed range, a trailing "\") is an
  // error whose description names the fault and its byte offset.
  static Result<Glob> compile(std::string_view pattern);
  [[nodiscard]] bool matches(std::string_view text) const noexcept;
  [[nodiscard]] const std::string& source() const noexcept { return source_; }

 private:
  // One step of the compiled glob.
  struct Token {
    enum class Kind : unsigned char { literal, any_char, any_run, char_class };
    Kind kind = Kind::literal;
    std::string literal;                                // Kind::literal: the bytes to compare
    std::vector<std::pair<char32_t, char32_t>> ranges;  // Kind::char_class: inclusive ranges
    bool negated = false;                               // Kind::char_class: "[!...]" / "[^...]"
  };

  [[nodiscard]] static bool class_admits(const Token& token, char32_t c) noexcept;

  std::string source_;
  std::vector<Token> tokens_;
  bool literal_ = false;  // no wildcard at all: a plain comparison with source_
};

}  // namespace vex::web
