/*
 * Splits a URL pattern, given as code points, into tokens for the pattern parsers. Tokenizer keeps
 * index_ at the start of the current token and next_index_ just past the last code point read.
 * Each pass of run reads one code point, and add_token records a token at index_, then moves
 * index_ to the position it is given. Names and regexp groups scan ahead with their own positions
 * and reuse next_index_ for reading. Under the strict policy an error stops the run, keeping the
 * reason and position for failure(); under the lenient policy it becomes an invalid_char token.
 */
#include "platform/web/url_pattern_tokenizer.hpp"

#include <unicode/uchar.h>

#include "platform/web/utf8.hpp"

namespace vex::web::url_pattern {

// "$" and "_" are accepted anywhere. Other first code points need Unicode ID_Start, and later ones
// need ID_Continue or ZWNJ/ZWJ (U+200C, U+200D).
bool is_valid_name_code_point(char32_t c, bool first) noexcept {
  if (c == U'$' || c == U'_') return true;
  const auto code = static_cast<UChar32>(c);
  if (first) return u_hasBinaryProperty(code, UCHAR_ID_START) != 0;
  return c == U'\u200C' || c == U'\u200D' || u_hasBinaryProperty(code, UCHAR_ID_CONTINUE) != 0;
}

namespace {

// https://urlpattern.spec.whatwg.org/#tokenizer
class Tokenizer {
 public:
  // Keeps only a view, so the input must outlive run().
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  Result<std::vector<Token>> run() {
    // At most one token per code point, plus the end token.
    tokens_.reserve(input_.size() + 1);
    // While tokenizer's index is less than tokenizer's input's code point length:
    while (index_ < input_.size()) {
      // Run seek and get the next code point given tokenizer and tokenizer's index.
      seek_and_get_next_code_point(index_);
      if (code_point_ == U'*') {
        add_token_with_default_position_and_length(TokenType::asterisk);
        continue;
      }
      if (code_point_ == U'+' || code_point_ == U'?') {
        add_token_with_default_position_and_length(TokenType::other_modifier);
        continue;
      }
      if (code_point_ == U'\\') {
        // If tokenizer's index is equal to tokenizer's input's code point length - 1:
        if (index_ == input_.size() - 1) {
          // Under the lenient policy the lone "\" becomes an invalid_char token and index_ reaches
          // the input length, so the loop ends.
          if (!process_tokenizing_error(next_index_, index_, "a trailing \"\\\" escapes nothing"))
            return failure();
          continue;
        }
        // The value is only the escaped code point, while the token's index stays at the "\".
        // Example: "\:" at 0 gives escaped_char ":" with index 0, and scanning resumes at 2.
        const std::size_t escaped_index = next_index_;
        get_next_code_point();
        add_token_with_default_length(TokenType::escaped_char, next_index_, escaped_index);
        continue;
      }
      if (code_point_ == U'{') {
        add_token_with_default_position_and_length(TokenType::open);
        continue;
      }
      if (code_point_ == U'}') {
        add_token_with_default_position_and_length(TokenType::close);
        continue;
      }
      if (code_point_ == U':') {
        if (!tokenize_name()) return failure();
        continue;
      }
      if (code_point_ == U'(') {
        if (!tokenize_regexp()) return failure();
        continue;
      }
      // Any other code point becomes a one-code-point character token.
      add_token_with_default_length(TokenType::character, next_index_, index_);
    }
    // The end token has an empty value and its index is the input length.
    add_token_with_default_length(TokenType::end, index_, index_);
    return std::move(tokens_);
  }

 private:
  // The ":" case. Returns false on a strict tokenizing error.
  bool tokenize_name() {
    // Scans from just after ":" while code points form a valid name, checking the first one with
    // the start rule. Example: ":id/" yields the name token "id", and index_ moves to the "/".
    std::size_t name_position = next_index_;
    const std::size_t name_start = name_position;
    while (name_position < input_.size()) {
      seek_and_get_next_code_point(name_position);
      const bool first = name_position == name_start;
      if (!is_valid_name_code_point(code_point_, first)) break;
      name_position = next_index_;
    }
    // No valid name follows. Under the strict policy this fails; under the lenient one the ":"
    // alone becomes invalid_char.
    if (name_position <= name_start)
      return process_tokenizing_error(name_start, index_, "\":\" is not followed by a group name");
    add_token_with_default_length(TokenType::name, name_position, name_start);
    return true;
  }

  // The "(" case. Returns false on a strict tokenizing error.
  bool tokenize_regexp() {
    // Scans from just after "(", tracking nesting. Content must be ASCII and must not start with
    // "?", and nested groups must start with "(?". On a lenient error, an invalid_char token
    // covering only the "(" is added and error is set, so no regexp token follows.
    std::size_t depth = 1;
    std::size_t regexp_position = next_index_;
    const std::size_t regexp_start = regexp_position;
    bool error = false;
    while (regexp_position < input_.size()) {
      seek_and_get_next_code_point(regexp_position);
      // If tokenizer's code point is not an ASCII code point:
      if (code_point_ > 0x7F) {
        if (!process_tokenizing_error(regexp_start, index_,
                                      "a regular expression group holds a non-ASCII character"))
          return false;
        error = true;
        break;
      }
      // If regexp position equals regexp start and tokenizer's code point is U+003F (?):
      if (regexp_position == regexp_start && code_point_ == U'?') {
        if (!process_tokenizing_error(regexp_start, index_,
                                      "a regular expression group must not begin with \"?\""))
          return false;
        error = true;
        break;
      }
      // The escaped code point is skipped, so "\)" does not close the group, but it must still be
      // ASCII.
      if (code_point_ == U'\\') {
        if (regexp_position == input_.size() - 1) {
          if (!process_tokenizing_error(regexp_start, index_,
                                        "a \"\\\" at the end of a regular expression group"))
            return false;
          error = true;
          break;
        }
        get_next_code_point();
        if (code_point_ > 0x7F) {
          if (!process_tokenizing_error(regexp_start, index_,
                                        "a regular expression group holds a non-ASCII character"))
            return false;
          error = true;
          break;
        }
        regexp_position = next_index_;
        continue;
      }
      if (code_point_ == U')') {
        --depth;
        if (depth == 0) {
          regexp_position = next_index_;
          break;
        }
      } else if (code_point_ == U'(') {
        ++depth;
        if (regexp_position == input_.size() - 1) {
          if (!process_tokenizing_error(regexp_start, index_,
                                        "a \"(\" at the end of a regular expression group"))
            return false;
          error = true;
          break;
        }
        const std::size_t temporary_position = next_index_;
        get_next_code_point();
        // A nested group must not capture: it has to begin with "(?".
        if (code_point_ != U'?') {
          if (!process_tokenizing_error(
                  regexp_start, index_,
                  "a group nested in a regular expression must begin with \"(?\""))
            return false;
          error = true;
          break;
        }
        // Restores next_index_ to the "?" so it is scanned again as ordinary content on the next
        // pass.
        next_index_ = temporary_position;
      }
      regexp_position = next_index_;
    }
    // The lenient path has already added its invalid_char token.
    if (error) return true;
    if (depth != 0)
      return process_tokenizing_error(regexp_start, index_,
                                      "a regular expression group is not closed");
    // regexp_position is just past the closing ")", so the value leaves it out. Example: "(a+)" at
    // 0 has regexp_start 1 and regexp_position 4, giving length 2 and the value "a+".
    const std::size_t regexp_length = regexp_position - regexp_start - 1;
    if (regexp_length == 0)
      return process_tokenizing_error(regexp_start, index_, "a regular expression group is empty");
    add_token(TokenType::regexp, regexp_position, regexp_start, regexp_length);
    return true;
  }

  // https://urlpattern.spec.whatwg.org/#get-the-next-code-point
  void get_next_code_point() {
    code_point_ = input_[next_index_];
    ++next_index_;
  }
  // https://urlpattern.spec.whatwg.org/#seek-and-get-the-next-code-point
  void seek_and_get_next_code_point(std::size_t index) {
    next_index_ = index;
    get_next_code_point();
  }
  // https://urlpattern.spec.whatwg.org/#add-a-token
  void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                 std::size_t value_length) {
    // Most tokens are one ASCII code point: its value is that byte, with no UTF-8 encoding pass.
    if (value_length == 1 && input_[value_position] < 0x80) {
      tokens_.push_back(
          Token{type, index_, std::string(1, static_cast<char>(input_[value_position]))});
    } else {
      tokens_.push_back(
          Token{type, index_, utf8::from_code_points(input_.substr(value_position, value_length))});
    }
    // Moving index_ sets where the next pass of run starts reading.
    index_ = next_position;
  }
  void add_token_with_default_length(TokenType type, std::size_t next_position,
                                     std::size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }
  void add_token_with_default_position_and_length(TokenType type) {
    // For one-code-point tokens: the code point at index_, just read, with next_index_ right after
    // it.
    add_token_with_default_length(type, next_index_, index_);
  }
  // https://urlpattern.spec.whatwg.org/#process-a-tokenizing-error. Returns false when the policy
  // is strict (the caller fails), true after adding an invalid-char token.
  bool process_tokenizing_error(std::size_t next_position, std::size_t value_position,
                                const char* reason) {
    // Only one error is recorded, because under the strict policy the caller stops right away.
    if (policy_ == TokenizePolicy::strict) {
      error_index_ = value_position;
      error_reason_ = reason;
      return false;
    }
    add_token_with_default_length(TokenType::invalid_char, next_position, value_position);
    return true;
  }
  // Reads the reason and position stored by process_tokenizing_error; it is only meaningful after
  // that returned false.
  Error failure() const {
    return make_error(std::string("invalid URL pattern: ") + error_reason_ + " (at code point " +
                      std::to_string(error_index_) + ")");
  }

  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  char32_t code_point_ = 0;
  std::size_t error_index_ = 0;
  // Always points to a string literal passed by a caller, so it stays valid until failure() reads
  // it.
  const char* error_reason_ = "";
};

}  // namespace

// Each call builds its own Tokenizer, so no state carries over between inputs.
Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace vex::web::url_pattern
