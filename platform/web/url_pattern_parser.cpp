/*
 * Turns a component's pattern string into a part list, and a part list back into either a
 * canonical pattern string or an anchored regular expression with its group names.
 * parse_pattern_string first tries split_plain_pattern, which handles plain ASCII text with an
 * optional trailing '*' without tokenizing. Any other input is tokenized strictly and handed to
 * PatternParser. PatternParser walks the tokens once, gathering literal text in a pending fixed
 * value and flushing it into a fixed-text part before each group. Every fixed text, prefix and
 * suffix passes through the caller's encoding callback, and an error from that callback ends the
 * parse.
 */
#include "platform/web/url_pattern_parser.hpp"

#include <algorithm>
#include <optional>

#include "platform/web/url_pattern_tokenizer.hpp"
#include "platform/web/utf8.hpp"

namespace vex::web::url_pattern {

// The fields are delimiter, prefix and ignore_case. Hostname segments end at '.'. Pathname
// segments end at '/', and '/' is also the prefix a group can absorb.
PatternOptions default_options() { return {"", "", false}; }
PatternOptions hostname_options() { return {".", "", false}; }
PatternOptions pathname_options() { return {"/", "/", false}; }

namespace {

// The characters escape_pattern_string puts a backslash before.
constexpr bool is_pattern_syntax(char c) noexcept {
  switch (c) {
    case '+':
    case '*':
    case '?':
    case ':':
    case '{':
    case '}':
    case '(':
    case ')':
    case '\\':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string escape_pattern_string(std::string_view input) {
  // Finds the first syntax character. E.g. "a/b:c" stops at index 3, copies "a/b" and escapes only
  // from ':' on, giving "a/b\:c".
  std::size_t first = 0;
  while (first < input.size() && !is_pattern_syntax(input[first])) ++first;
  // Nothing to escape (the common case): one copy.
  std::string result(input.substr(0, first));
  if (first == input.size()) return result;
  // Extra room for a few backslashes; needing more only costs a reallocation.
  result.reserve(input.size() + 8);
  for (const char c : input.substr(first)) {
    if (is_pattern_syntax(c)) result.push_back('\\');
    result.push_back(c);
  }
  return result;
}

std::string escape_regexp_string(std::string_view input) {
  std::string result;
  result.reserve(input.size());
  for (const char c : input) {
    // Regexp metacharacters and '/' get a backslash, e.g. "a.b/c" becomes "a\.b\/c".
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos)
      result.push_back('\\');
    result.push_back(c);
  }
  return result;
}

std::string generate_segment_wildcard_regexp(const PatternOptions& options) {
  // E.g. pathname options give "[^\/]+?", a lazy run of one or more characters other than '/'.
  return "[^" + escape_regexp_string(options.delimiter_code_point) + "]+?";
}

namespace {

// https://urlpattern.spec.whatwg.org/#convert-a-modifier-to-a-string
std::string_view modifier_to_string(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::zero_or_more:
      return "*";
    case PartModifier::optional:
      return "?";
    case PartModifier::one_or_more:
      return "+";
    case PartModifier::none:
      break;
  }
  return "";
}

char32_t first_code_point(std::string_view text) {
  // Empty text gives 0; otherwise the first UTF-8 sequence is decoded.
  return text.empty() ? 0 : utf8::decode_unsafe(text, 0).code_point;
}

// Only the first byte is tested. Groups numbered by the parser have decimal names such as "0", and
// this test is how later code tells them apart from custom names.
bool starts_with_ascii_digit(std::string_view text) {
  return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

// https://urlpattern.spec.whatwg.org/#pattern-parser
class PatternParser {
 public:
  // The tokens are moved in, but `encode` and `options` are only referenced, so both must outlive
  // the parser.
  PatternParser(std::vector<Token> tokens, const PatternOptions& options,
                const EncodingCallback& encode)
      : tokens_(std::move(tokens)), encode_(encode), options_(options) {}

  // Each pass consumes one construct: a name, regexp or wildcard group (with an optional preceding
  // char as its prefix), a literal character, a "{...}" group, or the end token. Anything else is
  // a syntax error.
  Result<std::vector<Part>> run() {
    // While parser's index is less than parser's token list's size:
    while (index_ < tokens_.size()) {
      const Token* char_token = try_consume_token(TokenType::character);
      const Token* name_token = try_consume_token(TokenType::name);
      // The char token is tried first so that in "/:id" the '/' can become the group's prefix.
      const Token* regexp_or_wildcard_token = try_consume_regexp_or_wildcard_token(name_token);
      // If name token is not null or regexp or wildcard token is not null:
      if (name_token != nullptr || regexp_or_wildcard_token != nullptr) {
        std::string prefix;
        if (char_token != nullptr) prefix = char_token->value;
        // If prefix is not the empty string and not options's prefix code point:
        if (!prefix.empty() && prefix != options_.prefix_code_point) {
          pending_fixed_value_ += prefix;
          prefix.clear();
        }
        // Pending text is flushed before the group is added, so the parts follow input order.
        if (auto added = maybe_add_part_from_pending_fixed_value(); !added)
          return std::move(added).error();
        const Token* modifier_token = try_consume_modifier_token();
        if (auto added = add_part(prefix, name_token, regexp_or_wildcard_token, "", modifier_token);
            !added) {
          return std::move(added).error();
        }
        continue;
      }
      // A character not followed by a group, or an escaped character, is literal text and waits in
      // the pending value.
      const Token* fixed_token = char_token;
      if (fixed_token == nullptr) fixed_token = try_consume_token(TokenType::escaped_char);
      if (fixed_token != nullptr) {
        pending_fixed_value_ += fixed_token->value;
        continue;
      }
      const Token* open_token = try_consume_token(TokenType::open);
      if (open_token != nullptr) {
        // Inside braces, the text before and after the optional name or regexp becomes the prefix
        // and suffix. E.g. "{/:id.json}?" gives prefix "/", name "id", suffix ".json" and an
        // optional modifier.
        const std::string prefix = consume_text();
        name_token = try_consume_token(TokenType::name);
        regexp_or_wildcard_token = try_consume_regexp_or_wildcard_token(name_token);
        const std::string suffix = consume_text();
        if (try_consume_token(TokenType::close) == nullptr) {
          return syntax_error("a \"{\" group is not closed by \"}\"");
        }
        const Token* modifier_token = try_consume_modifier_token();
        if (auto added =
                add_part(prefix, name_token, regexp_or_wildcard_token, suffix, modifier_token);
            !added) {
          return std::move(added).error();
        }
        continue;
      }
      // Only the end token is valid here. Pending text is flushed first so that trailing literal
      // text becomes a part.
      if (auto added = maybe_add_part_from_pending_fixed_value(); !added)
        return std::move(added).error();
      if (try_consume_token(TokenType::end) == nullptr) {
        // `index_` was not advanced, so it still points at the offending token.
        return syntax_error(describe_unexpected(tokens_[index_]));
      }
    }
    return std::move(parts_);
  }

 private:
  // E.g. a '+' at code point 0 gives: unexpected "+" (a modifier must follow a group, a name or a
  // wildcard) at code point 0.
  static std::string describe_unexpected(const Token& token) {
    std::string what = "unexpected \"" + token.value + "\"";
    if (token.type == TokenType::other_modifier || token.type == TokenType::asterisk) {
      what += " (a modifier must follow a group, a name or a wildcard)";
    }
    return what + " at code point " + std::to_string(token.index);
  }
  static Error syntax_error(const std::string& what) {
    return make_error("invalid URL pattern: " + what);
  }

  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-token
  const Token* try_consume_token(TokenType type) {
    // The current token is read without a bounds check. The list must end with an end token: no
    // call site consumes past it, and after it the loop condition stops.
    const Token& next = tokens_[index_];
    if (next.type != type) return nullptr;
    ++index_;
    // The returned pointer stays valid because `tokens_` is not modified after construction.
    return &next;
  }
  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-modifier-token
  const Token* try_consume_modifier_token() {
    if (const Token* token = try_consume_token(TokenType::other_modifier)) return token;
    return try_consume_token(TokenType::asterisk);
  }
  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-regexp-or-wildcard-token
  const Token* try_consume_regexp_or_wildcard_token(const Token* name_token) {
    const Token* token = try_consume_token(TokenType::regexp);
    // An asterisk is a wildcard only when no name comes before it. In ":id*" it is left for the
    // modifier step, making the group zero-or-more.
    if (name_token == nullptr && token == nullptr) token = try_consume_token(TokenType::asterisk);
    return token;
  }
  // https://urlpattern.spec.whatwg.org/#consume-text
  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* token = try_consume_token(TokenType::character);
      if (token == nullptr) token = try_consume_token(TokenType::escaped_char);
      if (token == nullptr) break;
      result += token->value;
    }
    return result;
  }
  // https://urlpattern.spec.whatwg.org/#maybe-add-a-part-from-the-pending-fixed-value
  Result<void> maybe_add_part_from_pending_fixed_value() {
    // Empty pending text adds nothing. On an encoding error the pending text is kept and the error
    // is returned.
    if (pending_fixed_value_.empty()) return {};
    auto encoded = encode_(pending_fixed_value_);
    if (!encoded) return std::move(encoded).error();
    pending_fixed_value_.clear();
    parts_.push_back(
        Part{PartType::fixed_text, std::move(*encoded), PartModifier::none, "", "", ""});
    return {};
  }
  // https://urlpattern.spec.whatwg.org/#add-a-part
  Result<void> add_part(const std::string& prefix, const Token* name_token,
                        const Token* regexp_or_wildcard_token, const std::string& suffix,
                        const Token* modifier_token) {
    PartModifier modifier = PartModifier::none;
    if (modifier_token != nullptr) {
      if (modifier_token->value == "?") {
        modifier = PartModifier::optional;
      } else if (modifier_token->value == "*") {
        modifier = PartModifier::zero_or_more;
      } else if (modifier_token->value == "+") {
        modifier = PartModifier::one_or_more;
      }
    }
    // If name token is null and regexp or wildcard token is null and modifier is "none":
    if (name_token == nullptr && regexp_or_wildcard_token == nullptr &&
        modifier == PartModifier::none) {
      pending_fixed_value_ += prefix;
      return {};
    }
    if (auto added = maybe_add_part_from_pending_fixed_value(); !added) return added;
    // A text-only group with a modifier, e.g. "{abc}?", becomes a fixed-text part carrying that
    // modifier. An empty one such as "{}?" adds nothing.
    if (name_token == nullptr && regexp_or_wildcard_token == nullptr) {
      // Assert: suffix is the empty string.
      if (prefix.empty()) return {};
      auto encoded = encode_(prefix);
      if (!encoded) return std::move(encoded).error();
      parts_.push_back(Part{PartType::fixed_text, std::move(*encoded), modifier, "", "", ""});
      return {};
    }
    // Let regexp value be the segment wildcard regexp (no token), the full wildcard regexp value
    // ("*"), or the token's value; a value equal to either wildcard makes that wildcard's type.
    std::string regexp_value;
    PartType type = PartType::regexp;
    // A regexp equal to the segment wildcard regexp or to ".*" becomes that wildcard type with an
    // empty value, so "(.*)" and "*" give the same part.
    if (regexp_or_wildcard_token == nullptr) {
      type = PartType::segment_wildcard;
    } else if (regexp_or_wildcard_token->type == TokenType::asterisk) {
      type = PartType::full_wildcard;
    } else if (regexp_or_wildcard_token->value == segment_wildcard_regexp()) {
      type = PartType::segment_wildcard;
    } else if (regexp_or_wildcard_token->value == full_wildcard_regexp_value) {
      type = PartType::full_wildcard;
    } else {
      regexp_value = regexp_or_wildcard_token->value;
    }
    std::string name;
    if (name_token != nullptr) {
      name = name_token->value;
    } else if (regexp_or_wildcard_token != nullptr) {
      // Unnamed groups are numbered 0, 1, 2 ... in order of appearance; named groups do not
      // advance the counter.
      name = std::to_string(next_numeric_name_);
      ++next_numeric_name_;
    }
    // https://urlpattern.spec.whatwg.org/#is-a-duplicate-name
    if (std::any_of(parts_.begin(), parts_.end(),
                    [&name](const Part& part) { return part.name == name; })) {
      return syntax_error("the group name \"" + name + "\" is used twice");
    }
    auto encoded_prefix = encode_(prefix);
    if (!encoded_prefix) return std::move(encoded_prefix).error();
    auto encoded_suffix = encode_(suffix);
    if (!encoded_suffix) return std::move(encoded_suffix).error();
    parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                          std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return {};
  }

  // The segment wildcard regexp, made the first time a regexp token has to be compared with it.
  const std::string& segment_wildcard_regexp() {
    // Built once per parser and reused for every later comparison.
    if (!segment_wildcard_regexp_)
      segment_wildcard_regexp_ = generate_segment_wildcard_regexp(options_);
    return *segment_wildcard_regexp_;
  }

  // Owned token list; `index_` is the position of the next token to consume.
  std::vector<Token> tokens_;
  // Referenced, not owned, like `options_`.
  const EncodingCallback& encode_;
  std::optional<std::string> segment_wildcard_regexp_;
  const PatternOptions& options_;
  std::vector<Part> parts_;
  // Literal text not yet turned into a part; it is flushed before each group and at the end token.
  std::string pending_fixed_value_;
  std::size_t index_ = 0;
  std::size_t next_numeric_name_ = 0;
};

}  // namespace

namespace {

// True when every token of `input` would be a char token: ASCII (so each byte is one code point)
// without "*", "+", "?", "\\", "{", "}", ":" or "(", the code points that start another token.
bool is_plain_ascii_text(std::string_view input) noexcept {
  for (const char c : input) {
    // A byte of 0x80 or above is part of a non-ASCII UTF-8 sequence, so the input goes to the
    // tokenizer.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    switch (c) {
      case '*':
      case '+':
      case '?':
      case '\\':
      case '{':
      case '}':
      case ':':
      case '(':
        return false;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

std::optional<PlainPattern> split_plain_pattern(std::string_view input,
                                                const PatternOptions& options) noexcept {
  // Every code point of the text is a char token, appended to the pending fixed value. With no
  // "*", the end token turns that value into one fixed-text part (none for the empty string).
  // With a "*", the last char token before it is the wildcard's prefix when it is the prefix code
  // point (otherwise it joins the pending value); the pending value becomes a fixed-text part
  // first, then the full wildcard is added: name "0", no modifier (the end token follows).
  PlainPattern plain;
  // Only one trailing '*' is handled. Any other '*' fails is_plain_ascii_text, so "a*b" and "**"
  // return nullopt.
  plain.wildcard = input.ends_with('*');
  plain.fixed = plain.wildcard ? input.substr(0, input.size() - 1) : input;
  if (!is_plain_ascii_text(plain.fixed)) return std::nullopt;
  if (plain.wildcard && !plain.fixed.empty() && options.prefix_code_point.size() == 1 &&
      plain.fixed.back() == options.prefix_code_point.front()) {
    plain.prefix = plain.fixed.substr(plain.fixed.size() - 1);
    plain.fixed.remove_suffix(1);
  }
  return plain;
}

Result<std::vector<Part>> parse_pattern_string(std::string_view input,
                                               const PatternOptions& options,
                                               const EncodingCallback& encode) {
  // A plain pattern gives its part list without running the tokenizer and the parser.
  if (const std::optional<PlainPattern> plain = split_plain_pattern(input, options)) {
    std::vector<Part> parts;
    if (!plain->fixed.empty()) {
      auto encoded = encode(plain->fixed);
      if (!encoded) return std::move(encoded).error();
      parts.push_back(
          Part{PartType::fixed_text, std::move(*encoded), PartModifier::none, "", "", ""});
    }
    // Without '*', the list holds at most the fixed part; the empty string gives an empty list.
    if (!plain->wildcard) return parts;
    auto encoded_prefix = encode(plain->prefix);
    if (!encoded_prefix) return std::move(encoded_prefix).error();
    // The empty suffix is encoded too, as add_part does, so an encoder error here matches the
    // tokenized path.
    auto encoded_suffix = encode("");
    if (!encoded_suffix) return std::move(encoded_suffix).error();
    parts.push_back(Part{PartType::full_wildcard, "", PartModifier::none, "0",
                         std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return parts;
  }
  auto tokens = tokenize(utf8::to_code_points(input), TokenizePolicy::strict);
  if (!tokens) return std::move(tokens).error();
  return PatternParser(std::move(*tokens), options, encode).run();
}

RegularExpressionAndNames generate_regular_expression_and_name_list(const std::vector<Part>& parts,
                                                                    const PatternOptions& options) {
  RegularExpressionAndNames out;
  std::string& result = out.regular_expression;
  // Anchored at both ends, so the whole component has to match.
  result = "^";
  const std::string segment_wildcard = generate_segment_wildcard_regexp(options);
  for (const Part& part : parts) {
    if (part.type == PartType::fixed_text) {
      // Literal text with a modifier goes into a non-capturing group so the modifier covers all of
      // it: optional "ab" gives "(?:ab)?".
      if (part.modifier == PartModifier::none) {
        result += escape_regexp_string(part.value);
      } else {
        result += "(?:" + escape_regexp_string(part.value) + ")";
        result += modifier_to_string(part.modifier);
      }
      continue;
    }
    // Each non-fixed part adds its name here and adds one capturing group below, so names follow
    // the order of those groups.
    out.names.push_back(part.name);
    std::string regexp_value = part.value;
    if (part.type == PartType::segment_wildcard) {
      regexp_value = segment_wildcard;
    } else if (part.type == PartType::full_wildcard) {
      regexp_value = full_wildcard_regexp_value;
    }
    if (part.prefix.empty() && part.suffix.empty()) {
      if (part.modifier == PartModifier::none || part.modifier == PartModifier::optional) {
        result += "(" + regexp_value + ")";
        result += modifier_to_string(part.modifier);
      } else {
        // For a repeated part with no prefix or suffix, the repetition sits inside the capture:
        // ":id+" with pathname options gives "((?:[^\/]+?)+)", so one group captures every
        // repetition.
        result += "((?:" + regexp_value + ")";
        result += modifier_to_string(part.modifier);
        result += ")";
      }
      continue;
    }
    if (part.modifier == PartModifier::none || part.modifier == PartModifier::optional) {
      // E.g. "/:id?" with pathname options gives "(?:\/([^\/]+?))?", so the prefix is dropped
      // together with the optional group.
      result += "(?:" + escape_regexp_string(part.prefix) + "(" + regexp_value + ")" +
                escape_regexp_string(part.suffix) + ")";
      result += modifier_to_string(part.modifier);
      continue;
    }
    // Modifier is zero-or-more or one-or-more, with a prefix or a suffix.
    result += "(?:" + escape_regexp_string(part.prefix) + "((?:" + regexp_value +
              ")(?:" + escape_regexp_string(part.suffix) + escape_regexp_string(part.prefix) +
              "(?:" + regexp_value + "))*)" + escape_regexp_string(part.suffix) + ")";
    if (part.modifier == PartModifier::zero_or_more) result += "?";
  }
  result += "$";
  return out;
}

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const Part& part = parts[index];
    const Part* previous_part = index > 0 ? &parts[index - 1] : nullptr;
    const Part* next_part = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        result += escape_pattern_string(part.value);
        continue;
      }
      result += '{';
      result += escape_pattern_string(part.value);
      result += '}';
      result += modifier_to_string(part.modifier);
      continue;
    }
    // A name that starts with a digit belongs to a group that was unnamed in the pattern, so no
    // ":name" is written for it.
    const bool custom_name = !starts_with_ascii_digit(part.name);
    // Braces are needed for any suffix, and for any prefix other than the prefix code point,
    // because only that code point can stand before a group outside braces.
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix_code_point);
    // A bare custom-named segment wildcard is wrapped when the next part could be read as part of
    // it. That is the case for text starting with a name code point, or a numbered group, which is
    // written as a regexp or '*'. E.g. ":id" followed by fixed "x" gives "{:id}x", not ":idx".
    if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
        part.modifier == PartModifier::none && next_part != nullptr && next_part->prefix.empty() &&
        next_part->suffix.empty()) {
      if (next_part->type == PartType::fixed_text) {
        if (!next_part->value.empty() &&
            is_valid_name_code_point(first_code_point(next_part->value), false)) {
          needs_grouping = true;
        }
      } else if (starts_with_ascii_digit(next_part->name)) {
        needs_grouping = true;
      }
    }
    // Fixed text ending in the prefix code point, followed by a group with no prefix, needs
    // braces. E.g. "a/" then ":id" gives "a/{:id}", so that reparsing does not take '/' as the
    // group's prefix.
    if (!needs_grouping && part.prefix.empty() && previous_part != nullptr &&
        previous_part->type == PartType::fixed_text && !previous_part->value.empty() &&
        !options.prefix_code_point.empty() &&
        previous_part->value.ends_with(options.prefix_code_point)) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) {
      result += ':';
      result += part.name;
    }
    // (Appended piece by piece: GCC 12 warns falsely about "(" + text in Release builds.)
    if (part.type == PartType::regexp) {
      result += '(';
      result += part.value;
      result += ')';
    } else if (part.type == PartType::segment_wildcard && !custom_name) {
      result += '(';
      result += generate_segment_wildcard_regexp(options);
      result += ')';
    } else if (part.type == PartType::full_wildcard) {
      // An unnamed full wildcard is written as '*', except directly after an ungrouped,
      // unmodified, non-text group with no prefix of its own, where a bare '*' would read as that
      // group's modifier. There it is written as "(.*)". A named full wildcard is always written
      // as "(.*)".
      if (!custom_name &&
          (previous_part == nullptr || previous_part->type == PartType::fixed_text ||
           previous_part->modifier != PartModifier::none || needs_grouping ||
           !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(" + std::string(full_wildcard_regexp_value) + ")";
      }
    }
    // A suffix starting with a name code point would extend the name, so a backslash separates
    // them: ":id" with suffix "x" gives "{:id\x}".
    if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier_to_string(part.modifier);
  }
  return result;
}

}  // namespace vex::web::url_pattern
