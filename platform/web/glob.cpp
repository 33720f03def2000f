/*
 * Compiles a glob pattern once into a token list, then matches text against that list. compile
 * walks the pattern byte by byte, merging literal bytes into one token and turning "*", "?" and
 * "[...]" into wildcard tokens, and reports the first malformed construct with its byte offset.
 * matches either compares the text directly, when the pattern has no wildcard, or runs a greedy
 * scan over the tokens that backtracks only to the last star.
 */
#include "platform/web/glob.hpp"

#include <algorithm>

#include "platform/web/utf8.hpp"

namespace vex::web {

namespace {

Error glob_error(std::string_view pattern, std::size_t offset, std::string_view what) {
  return make_error("invalid glob \"" + std::string(pattern) + "\": " + std::string(what) +
                    " at byte " + std::to_string(offset));
}

}  // namespace

Result<Glob> Glob::compile(std::string_view pattern) {
  Glob glob;
  glob.source_ = std::string(pattern);
  // Rejecting invalid UTF-8 here means every decode_unsafe call on the pattern below starts on a
  // whole sequence.
  if (!utf8::is_valid(pattern)) {
    return make_error("invalid glob: the pattern is not valid UTF-8");
  }

  // Adjacent literal bytes share one token, so "a\*b" compiles to the single literal "a*b"; a
  // pattern without wildcards therefore has at most one token.
  auto append_literal = [&glob](std::string_view bytes) {
    if (glob.tokens_.empty() || glob.tokens_.back().kind != Token::Kind::literal) {
      glob.tokens_.push_back(Token{});
    }
    glob.tokens_.back().literal.append(bytes);
  };

  bool has_wildcard = false;
  std::size_t pos = 0;
  while (pos < pattern.size()) {
    const char c = pattern[pos];
    if (c == '\\') {
      if (pos + 1 == pattern.size())
        return glob_error(pattern, pos, "trailing \"\\\" escapes nothing");
      // The escape covers the whole next code point, so an escaped multi-byte character is copied
      // intact.
      const std::size_t length = utf8::decode_unsafe(pattern, pos + 1).length;
      append_literal(pattern.substr(pos + 1, length));
      pos += 1 + length;
    } else if (c == '*') {
      has_wildcard = true;
      // Consecutive stars are one star.
      if (glob.tokens_.empty() || glob.tokens_.back().kind != Token::Kind::any_run) {
        glob.tokens_.push_back(Token{Token::Kind::any_run, {}, {}, false});
      }
      ++pos;
    } else if (c == '?') {
      has_wildcard = true;
      glob.tokens_.push_back(Token{Token::Kind::any_char, {}, {}, false});
      ++pos;
    } else if (c == '[') {
      has_wildcard = true;
      const std::size_t open = pos;
      Token token{Token::Kind::char_class, {}, {}, false};
      ++pos;
      if (pos < pattern.size() && (pattern[pos] == '!' || pattern[pos] == '^')) {
        token.negated = true;
        ++pos;
      }
      // Reads one member character (possibly escaped); false at the end of the pattern.
      auto read_member = [&](char32_t& out) {
        // A member may be escaped, so "[\]]" admits "]" instead of closing the class at once.
        if (pos < pattern.size() && pattern[pos] == '\\') ++pos;
        if (pos >= pattern.size()) return false;
        const utf8::Decoded d = utf8::decode_unsafe(pattern, pos);
        out = d.code_point;
        pos += d.length;
        return true;
      };
      bool closed = false;
      while (pos < pattern.size()) {
        if (pattern[pos] == ']') {
          closed = true;
          ++pos;
          break;
        }
        const std::size_t member_start = pos;
        char32_t low = 0;
        if (!read_member(low)) break;
        char32_t high = low;
        // "a-z" is a range; a "-" first or right before "]" stands for itself.
        if (pos + 1 < pattern.size() && pattern[pos] == '-' && pattern[pos + 1] != ']') {
          ++pos;
          if (!read_member(high)) break;
          // Bounds are compared as code points, so "[z-a]" is refused with the offset of "z".
          if (high < low) return glob_error(pattern, member_start, "range out of order in class");
        }
        token.ranges.emplace_back(low, high);
      }
      if (!closed) return glob_error(pattern, open, "unclosed \"[\"");
      // "[]" closes immediately with no members and is refused here, not read as a literal "]".
      if (token.ranges.empty()) return glob_error(pattern, open, "empty class");
      glob.tokens_.push_back(std::move(token));
    } else {
      append_literal(pattern.substr(pos, 1));
      ++pos;
    }
  }
  glob.literal_ = !has_wildcard;
  return glob;
}

bool Glob::class_admits(const Token& token, char32_t c) noexcept {
  // A byte that decodes to utf8::invalid lies in no range, so only a negated class admits it.
  const bool in = c != utf8::invalid &&
                  std::any_of(token.ranges.begin(), token.ranges.end(), [c](const auto& range) {
                    return range.first <= c && c <= range.second;
                  });
  return in != token.negated;
}

bool Glob::matches(std::string_view text) const noexcept {
  if (literal_) {
    // With no tokens the pattern was empty, and only empty text matches it.
    return tokens_.empty() ? text.empty() : text == tokens_.front().literal;
  }
  // Greedy matching that backtracks only to the last "*" seen: a later "*" can absorb whatever
  // an earlier one would have taken, so earlier choices never need revisiting. Linear in the text
  // times the pattern, never exponential.
  std::size_t t = 0;
  std::size_t p = 0;
  // SIZE_MAX means no star has been seen, so a mismatch before any star fails outright.
  std::size_t star_p = SIZE_MAX;
  std::size_t star_t = 0;
  while (true) {
    bool step_ok = false;
    if (p < tokens_.size()) {
      const Token& token = tokens_[p];
      switch (token.kind) {
        case Token::Kind::any_run:
          // star_p is the token after the star, and star_t is where the star's run ends; it starts
          // out taking nothing.
          star_p = ++p;
          star_t = t;
          continue;
        case Token::Kind::literal:
          if (text.substr(t).starts_with(token.literal)) {
            t += token.literal.size();
            step_ok = true;
          }
          break;
        case Token::Kind::any_char:
          if (t < text.size()) {
            t += utf8::decode_unsafe(text, t).length;
            step_ok = true;
          }
          break;
        case Token::Kind::char_class:
          if (t < text.size()) {
            const utf8::Decoded d = utf8::decode_unsafe(text, t);
            if (class_admits(token, d.code_point)) {
              t += d.length;
              step_ok = true;
            }
          }
          break;
      }
      if (step_ok) {
        ++p;
        continue;
      }
    } else if (t == text.size()) {
      return true;
    }
    // Mismatch (or pattern done with text left): let the last "*" take one more character.
    if (star_p == SIZE_MAX || star_t >= text.size()) return false;
    // For "*b" on "ab": the literal fails at t=0, so the star takes "a", t becomes 1, "b" then
    // matches and both ends meet.
    star_t += utf8::decode_unsafe(text, star_t).length;
    t = star_t;
    p = star_p;
  }
}

}  // namespace vex::web
