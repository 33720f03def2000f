// The URL Pattern tokenizer (https://urlpattern.spec.whatwg.org/#tokenizing): turns a pattern
// string into tokens for the pattern parser and the constructor string parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/result.hpp"

namespace vex::web::url_pattern {

// https://urlpattern.spec.whatwg.org/#token-type
enum class TokenType : std::uint8_t {
  open,            // "{"
  close,           // "}"
  regexp,          // "(...)", the value is the text between the parentheses
  name,            // ":name", the value is the name
  character,       // any other code point ("char")
  escaped_char,    // "\x", the value is x
  other_modifier,  // "?" or "+"
  asterisk,        // "*"
  end,
  invalid_char,  // only under the lenient policy
};

// https://urlpattern.spec.whatwg.org/#token
struct Token {
  TokenType type = TokenType::invalid_char;
  std::size_t index = 0;  // code point index of the token in the input
  std::string value;      // UTF-8
};

// https://urlpattern.spec.whatwg.org/#tokenize-policy
enum class TokenizePolicy : std::uint8_t { strict, lenient };

// https://urlpattern.spec.whatwg.org/#tokenize. Under the strict policy a tokenizing error fails
// with a description; under the lenient one it becomes an invalid-char token.
Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy);

// https://urlpattern.spec.whatwg.org/#is-a-valid-name-code-point
bool is_valid_name_code_point(char32_t c, bool first) noexcept;

}  // namespace vex::web::url_pattern
