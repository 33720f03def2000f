/*
 * Checks an ECMAScript regular expression written for the "v" flag, rewrites it into ICU syntax,
 * then compiles and runs it with ICU. Translator walks the pattern once, left to right, appending
 * to one output string. atom dispatches each construct, and group_open and the ")" case track
 * nesting depth and whether each open group is a lookaround. last_ records what the output ends
 * with, so quantifiers are rejected where ECMAScript forbids them. compile feeds the translation
 * to icu::RegexPattern behind the Engine struct, and exec and test open a UTF-8 UText over the
 * input, build a fresh matcher per call, bound it with a time limit and require the whole input to
 * match.
 */
#include "platform/web/url_pattern_regex.hpp"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <cstdio>
#include <memory>
#include <string>

namespace vex::web::url_pattern {

namespace {

// ECMAScript's WhiteSpace and LineTerminator code points (what \s means there), as ICU set members.
constexpr std::string_view ecmascript_space_members =
    "\\t\\n\\x{0B}\\f\\r\\x{20}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{"
    "205F}\\x{3000}"
    "\\x{FEFF}";

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_hex(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Characters that ECMAScript lets a "\" escape as literals: the SyntaxCharacter set plus "/"; both
// escape paths pass such escapes through unchanged.
constexpr bool is_syntax_character(char c) {
  return std::string_view("^$\\.*+?()[]{}|/").find(c) != std::string_view::npos;
}

// One pass over the ECMAScript pattern, writing ICU syntax. Only what the generated expressions and
// ASCII user groups can hold needs care; the rest is copied.
class Translator {
 public:
  // Keeps only a view, so the pattern text must outlive run().
  explicit Translator(std::string_view in) : in_(in) {}

  // Consumes one construct per atom() call and stops at the first error. Any group still open
  // afterwards fails with the offset at the end of the input; for example "(a" ends with depth_ 1.
  Result<std::string> run() {
    while (pos_ < in_.size()) {
      if (auto step = atom(); !step) return std::move(step).error();
    }
    if (depth_ != 0) return fail("a group is not closed");
    return std::move(out_);
  }

 private:
  // What the output last ended with. nothing (start, "|", "^", "$", a just-opened group, a closed
  // lookaround) cannot take a quantifier, atom can, and both quantifier states reject another one,
  // as in "a**".
  enum class Last : unsigned char { nothing, atom, quantifier, lazy_quantifier };

  // The offset is pos_ at the moment of failure, which is wherever scanning had reached, not
  // necessarily the start of the bad construct.
  Error fail(const std::string& what) const {
    return make_error("invalid regular expression: " + what + " at offset " + std::to_string(pos_));
  }
  [[nodiscard]] bool at_end() const { return pos_ >= in_.size(); }
  // Returns '\0' past the end, so lookahead comparisons against real characters simply fail there
  // instead of reading out of range.
  [[nodiscard]] char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < in_.size() ? in_[pos_ + ahead] : '\0';
  }

  // Called after the quantifier text is validated and consumed. A following "?" makes it lazy and
  // is copied too; for example "a+?" emits "+?" and leaves last_ as lazy_quantifier, so a further
  // "+" fails.
  Result<void> quantifier(std::string_view text) {
    if (last_ == Last::nothing) return fail("nothing to repeat");
    if (last_ == Last::quantifier || last_ == Last::lazy_quantifier)
      return fail("a quantifier follows a quantifier");
    out_ += text;
    last_ = Last::quantifier;
    if (peek() == '?') {
      out_ += '?';
      ++pos_;
      last_ = Last::lazy_quantifier;
    }
    return {};
  }

  Result<void> atom() {
    // Only called while pos_ < in_.size(), so this index is in range.
    const char c = in_[pos_];
    switch (c) {
      case '\\': {
        ++pos_;
        auto escape = escape_outside_class();
        if (!escape) return std::move(escape).error();
        out_ += *escape;
        last_ = Last::atom;
        return {};
      }
      case '[': {
        auto set = character_class(true);
        if (!set) return std::move(set).error();
        out_ += *set;
        last_ = Last::atom;
        return {};
      }
      case '(':
        return group_open();
      case ')':
        // Checking depth_ first also keeps lookaround_.back() from running on an empty vector.
        if (depth_ == 0) return fail("unmatched \")\"");
        --depth_;
        ++pos_;
        out_ += ')';
        // Closing a lookaround leaves nothing to quantify, since the "v" flag forbids quantified
        // assertions. Closing any other group makes the whole group an atom.
        last_ = lookaround_.back() ? Last::nothing : Last::atom;
        lookaround_.pop_back();
        return {};
      case '|':
        ++pos_;
        out_ += '|';
        last_ = Last::nothing;
        return {};
      case '^':
        ++pos_;
        out_ += '^';
        last_ = Last::nothing;
        return {};
      case '$':
        // ECMAScript "$" (no multiline flag) is the end of the input only; ICU's "$" would also
        // match before a final line terminator.
        ++pos_;
        out_ += "\\z";
        last_ = Last::nothing;
        return {};
      case '.':
        // ECMAScript "." excludes exactly these four line terminators.
        ++pos_;
        out_ += "[^\\n\\r\\x{2028}\\x{2029}]";
        last_ = Last::atom;
        return {};
      case '*':
      case '+':
      case '?':
        ++pos_;
        return quantifier(std::string_view(&in_[pos_ - 1], 1));
      case '{': {
        // Only a complete {n}, {n,} or {n,m} is a quantifier; a lone brace is an error with "v".
        std::size_t end = pos_ + 1;
        std::size_t digits = 0;
        while (end < in_.size() && is_ascii_digit(in_[end])) ++end, ++digits;
        // Example: "{,3}" has no leading digits and fails, while "{2,}" passes with the comma and
        // an empty upper bound.
        if (digits == 0) return fail("a lone \"{\"");
        if (end < in_.size() && in_[end] == ',') {
          ++end;
          while (end < in_.size() && is_ascii_digit(in_[end])) ++end;
        }
        if (end >= in_.size() || in_[end] != '}') return fail("a lone \"{\"");
        // The quantifier is copied verbatim, braces included, such as "{2,5}".
        const std::string_view text = in_.substr(pos_, end + 1 - pos_);
        pos_ = end + 1;
        return quantifier(text);
      }
      case '}':
        return fail("a lone \"}\"");
      case ']':
        return fail("a lone \"]\"");
      default:
        out_ += c;
        ++pos_;
        // Continuation bytes of a UTF-8 sequence belong to the same atom.
        while (pos_ < in_.size() && (static_cast<unsigned char>(in_[pos_]) & 0xC0U) == 0x80U)
          out_ += in_[pos_++];
        last_ = Last::atom;
        return {};
    }
  }

  // Entered with pos_ at "(". Handles "(?:", "(?=", "(?!", "(?<=", "(?<!", "(?<name>" and a plain
  // "(". Each branch leaves pos_ past the opening syntax and pushes whether the group is a
  // lookaround, which the ")" case later pops.
  Result<void> group_open() {
    ++pos_;
    bool lookaround = false;
    if (peek() == '?') {
      const char kind = peek(1);
      if (kind == ':' || kind == '=' || kind == '!') {
        out_ += std::string("(?") + kind;
        pos_ += 2;
        // "(?:" only groups, so it stays quantifiable when closed; "=" and "!" are lookaheads.
        lookaround = kind != ':';
      } else if (kind == '<' && (peek(2) == '=' || peek(2) == '!')) {
        out_ += std::string("(?<") + peek(2);
        pos_ += 3;
        lookaround = true;
      } else if (kind == '<') {
        pos_ += 2;
        std::string name;
        while (!at_end() && peek() != '>') name += in_[pos_++];
        if (at_end() || name.empty()) return fail("an unterminated group name");
        // Names must start with an ASCII letter and continue with ASCII letters or digits;
        // anything else, such as a leading "_", fails here.
        if (!is_ascii_alpha(name.front())) return fail("a group name this engine cannot hold");
        for (const char n : name) {
          if (!is_ascii_alpha(n) && !is_ascii_digit(n))
            return fail("a group name this engine cannot hold");
        }
        ++pos_;
        out_ += "(?<" + name + ">";
      } else {
        return fail("an invalid group \"(?\"");
      }
    } else {
      out_ += '(';
    }
    ++depth_;
    lookaround_.push_back(lookaround);
    last_ = Last::nothing;
    return {};
  }

  // Escapes that mean the same in and out of a class. Returns nullopt when `c` is none of them.
  Result<std::optional<std::string>> common_escape(char c) {
    // Three outcomes: an error, an engaged optional holding the ICU text, or an empty optional so
    // the caller goes on to its context-specific escapes. On entry pos_ is already past `c`.
    switch (c) {
      case 'f':
      case 'n':
      case 'r':
      case 't':
        return std::optional<std::string>(std::string("\\") + c);
      case 'v':
        // Written as U+000B explicitly because ICU's \v is a set of vertical whitespace, not the
        // single character.
        return std::optional<std::string>("\\x{0B}");
      case 'c':
        if (!is_ascii_alpha(peek())) return fail("\\c without a letter");
        // Consumes the letter and keeps ICU's identical \cX control escape.
        return std::optional<std::string>(std::string("\\c") + in_[pos_++]);
      case '0':
        // "\0" followed by a digit would be a legacy octal escape, which the "v" flag rejects; a
        // lone "\0" is NUL.
        if (is_ascii_digit(peek())) return fail("an octal escape");
        return std::optional<std::string>("\\x{00}");
      case 'x': {
        if (!is_ascii_hex(peek()) || !is_ascii_hex(peek(1)))
          return fail("\\x without two hex digits");
        // Exactly two hex digits are taken, so "\x41B" becomes "\x{41}" and the "B" is read later
        // as its own atom.
        std::string text = "\\x{" + std::string(in_.substr(pos_, 2)) + "}";
        pos_ += 2;
        return std::optional<std::string>(std::move(text));
      }
      case 'u': {
        if (peek() == '{') {
          std::size_t end = pos_ + 1;
          while (end < in_.size() && is_ascii_hex(in_[end])) ++end;
          if (end == pos_ + 1 || end >= in_.size() || in_[end] != '}')
            return fail("a malformed \\u{...}");
          const std::string digits(in_.substr(pos_ + 1, end - pos_ - 1));
          if (digits.size() > 8 || std::stoul(digits, nullptr, 16) > 0x10FFFF)
            return fail("\\u{...} beyond U+10FFFF");
          pos_ = end + 1;
          return std::optional<std::string>("\\x{" + digits + "}");
        }
        for (std::size_t i = 0; i < 4; ++i) {
          if (!is_ascii_hex(peek(i))) return fail("\\u without four hex digits");
        }
        unsigned long value = std::stoul(std::string(in_.substr(pos_, 4)), nullptr, 16);
        pos_ += 4;
        // A surrogate pair written as two escapes is one code point with the "v" flag.
        if (value >= 0xD800 && value <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
          bool hex = true;
          for (std::size_t i = 2; i < 6; ++i) hex = hex && is_ascii_hex(peek(i));
          if (hex) {
            const unsigned long low = std::stoul(std::string(in_.substr(pos_ + 2, 4)), nullptr, 16);
            if (low >= 0xDC00 && low <= 0xDFFF) {
              value = 0x10000 + ((value - 0xD800) << 10U) + (low - 0xDC00);
              pos_ += 6;
            }
          }
        }
        char buffer[16];
        // A high surrogate without a valid low partner is emitted as its own code point. Values
        // never exceed 0x10FFFF here, so the text fits the buffer.
        std::snprintf(buffer, sizeof buffer, "\\x{%lX}", value);
        return std::optional<std::string>(buffer);
      }
      case 'p':
      case 'P': {
        if (peek() != '{') return fail("\\p without {...}");
        // The first "}" after pos_ ends the property. Its contents after "{" may only be ASCII
        // letters, digits, "_" and "=", and are copied unchanged, as in "\p{Script=Greek}".
        const std::size_t end = in_.find('}', pos_);
        if (end == std::string_view::npos) return fail("an unterminated \\p{...}");
        for (std::size_t i = pos_ + 1; i < end; ++i) {
          if (!is_ascii_alpha(in_[i]) && !is_ascii_digit(in_[i]) && in_[i] != '_' &&
              in_[i] != '=') {
            return fail("a malformed property name");
          }
        }
        std::string text = std::string("\\") + c + std::string(in_.substr(pos_, end + 1 - pos_));
        pos_ = end + 1;
        return std::optional<std::string>(std::move(text));
      }
      default:
        // An empty optional, not an error: the caller decides whether the letter is valid in its
        // context.
        return std::optional<std::string>();
    }
  }

  // Character class escapes as ICU sets, identical inside and outside a class.
  static std::optional<std::string> class_escape_set(char c) {
    // \d and \w are spelled out as ASCII sets because ICU's versions also match non-ASCII digits
    // and letters, and \s uses the ECMAScript list. Each result is bracketed, so it also works as
    // a member inside an enclosing class.
    switch (c) {
      case 'd':
        return "[0-9]";
      case 'D':
        return "[^0-9]";
      case 'w':
        return "[a-zA-Z0-9_]";
      case 'W':
        return "[^a-zA-Z0-9_]";
      case 's':
        return "[" + std::string(ecmascript_space_members) + "]";
      case 'S':
        return "[^" + std::string(ecmascript_space_members) + "]";
      default:
        return std::nullopt;
    }
  }

  // After a "\" outside a class.
  Result<std::string> escape_outside_class() {
    // The order of checks matters: class escapes first, then shared escapes, then those valid only
    // outside a class (\b, \B, backreferences, \k<...>), then escaped syntax characters; any other
    // character is an error, as the "v" flag requires.
    if (at_end()) return fail("a trailing \"\\\"");
    const char c = in_[pos_++];
    if (auto set = class_escape_set(c)) return std::move(*set);
    auto common = common_escape(c);
    if (!common) return std::move(common).error();
    if (*common) return std::move(**common);
    if (c == 'b' || c == 'B') return std::string("\\") + c;
    // A backreference keeps all its digits, so "\12" stays "\12".
    if (c >= '1' && c <= '9') {
      std::string text = std::string("\\") + c;
      while (is_ascii_digit(peek())) text += in_[pos_++];
      return text;
    }
    if (c == 'k') {
      if (peek() != '<') return fail("\\k without a group name");
      // Everything up to the first ">" is copied verbatim as the group name.
      const std::size_t end = in_.find('>', pos_);
      if (end == std::string_view::npos) return fail("an unterminated \\k<...>");
      std::string text = "\\k" + std::string(in_.substr(pos_, end + 1 - pos_));
      pos_ = end + 1;
      return text;
    }
    if (is_syntax_character(c)) return std::string("\\") + c;
    return fail(std::string("an invalid escape \"\\") + c + "\"");
  }

  // A class starting at "[" (ECMAScript ClassSetExpression with the "v" flag), as an ICU set.
  Result<std::string> character_class(bool top_level) {
    ++pos_;  // "["
    // Builds the set in its own string instead of out_, so a nested class can be returned and
    // spliced into its parent. top_level is false only for recursive calls, which may not be
    // empty.
    std::string set = "[";
    bool negated = false;
    if (peek() == '^') {
      negated = true;
      ++pos_;
      set += '^';
    }
    if (peek() == ']') {
      ++pos_;
      if (!top_level) return fail("an empty nested class");
      // "[]" matches nothing and "[^]" any code point; ICU has no empty set syntax.
      return std::string(negated ? "[\\x{0}-\\x{10FFFF}]" : "(?!)");
    }
    // Runs until the matching "]". A nested "[" recurses, "\" escapes are translated, "&&" and
    // "--" pass through, and every other character becomes a member.
    while (true) {
      if (at_end()) return fail("an unclosed \"[\"");
      const char c = peek();
      if (c == ']') {
        ++pos_;
        break;
      }
      if (c == '[') {
        auto nested = character_class(false);
        if (!nested) return std::move(nested).error();
        set += *nested;
        continue;
      }
      if (c == '\\') {
        ++pos_;
        if (at_end()) return fail("a trailing \"\\\"");
        const char e = in_[pos_++];
        if (auto members = class_escape_set(e)) {
          set += *members;
          continue;
        }
        auto common = common_escape(e);
        if (!common) return std::move(common).error();
        if (*common) {
          set += **common;
          continue;
        }
        if (e == 'b') {
          // Inside a class, \b means backspace, U+0008.
          set += "\\x{08}";
          continue;
        }
        if (e == 'q') return fail("\\q{...} string alternatives are not supported");
        // Escaped syntax characters and the "v" flag's class punctuators stay escaped, for example
        // "\-" and "\&".
        if (is_syntax_character(e) ||
            std::string_view("&-!#%,:;<=>@`~").find(e) != std::string_view::npos) {
          set += '\\';
          set += e;
          continue;
        }
        return fail(std::string("an invalid escape \"\\") + e + "\" in a class");
      }
      // Set operators.
      if ((c == '&' && peek(1) == '&') || (c == '-' && peek(1) == '-')) {
        set += c;
        set += c;
        pos_ += 2;
        continue;
      }
      if (c == '-') {
        // A range between two single characters.
        if (set.size() <= (negated ? 2U : 1U) || peek(1) == ']')
          return fail("a \"-\" that forms no range");
        set += '-';
        ++pos_;
        continue;
      }
      // These characters must be escaped inside a "v" flag class.
      if (std::string_view("()[]{}/|").find(c) != std::string_view::npos) {
        return fail(std::string("\"") + c + "\" must be escaped in a class");
      }
      // Doubled punctuators such as "!!" are reserved by the "v" flag; a single one is a plain
      // member.
      if (peek(1) == c &&
          std::string_view("!#$%*+,.:;<=>?@^`~").find(c) != std::string_view::npos) {
        return fail(std::string("the reserved double punctuator \"") + c + c + "\" in a class");
      }
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80 && !is_ascii_alpha(c) && !is_ascii_digit(c)) {
        // Punctuation and spaces are plain members here; ICU gives some of them meaning.
        char buffer[12];
        // Example: a space becomes "\x{20}" and a single "$" becomes "\x{24}".
        std::snprintf(buffer, sizeof buffer, "\\x{%02X}", byte);
        set += buffer;
        ++pos_;
        continue;
      }
      // Letters, digits and each byte of a multi-byte UTF-8 character are copied as they are.
      set += c;
      ++pos_;
      while (pos_ < in_.size() && (static_cast<unsigned char>(in_[pos_]) & 0xC0U) == 0x80U)
        set += in_[pos_++];
    }
    set += ']';
    return set;
  }

  // Borrowed input. pos_ is the byte offset of the next unread character.
  std::string_view in_;
  std::size_t pos_ = 0;
  std::string out_;
  // depth_ always equals lookaround_.size(): each opened group pushes one flag and each ")" pops
  // one.
  std::size_t depth_ = 0;
  std::vector<bool> lookaround_;
  Last last_ = Last::nothing;
};

// ICU's match time limit, in its own units (100 is about 50 ms on our machines): a match that
// backtracks longer is given up and counts as no match. A component match of a sane pattern takes
// microseconds; only nested unbounded groups (a run of "**", "((?:.*)*)((?:.*)*)...") backtrack
// that long, as they would in a browser.
constexpr int32_t match_time_limit = 100;

// Deleter that closes the UText from utext_openUTF8 on every return path of exec and test.
struct UTextCloser {
  void operator()(UText* text) const { utext_close(text); }
};

}  // namespace

// Uses a fresh Translator for each call, because its cursor and output belong to one pattern.
Result<std::string> translate_ecmascript_to_icu(std::string_view ecmascript_pattern) {
  return Translator(ecmascript_pattern).run();
}

// Holds the compiled ICU pattern, which every match reads and never changes.
struct RegularExpression::Engine {
  std::unique_ptr<icu::RegexPattern> pattern;
};

RegularExpression::RegularExpression(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}
RegularExpression::~RegularExpression() = default;

// Translation errors come back first, with their offset. ICU compile errors name the original
// ECMAScript text and ICU's error name. For example "(?<_x>a)" fails in translation and never
// reaches ICU.
Result<std::shared_ptr<const RegularExpression>> RegularExpression::compile(
    std::string_view ecmascript_pattern, bool ignore_case) {
  auto translated = translate_ecmascript_to_icu(ecmascript_pattern);
  if (!translated) return std::move(translated).error();
  UErrorCode status = U_ZERO_ERROR;
  UParseError parse_error{};
  // Only case-insensitivity is passed to ICU; the "v" flag's meaning comes from the translation
  // itself.
  const auto flags = ignore_case ? static_cast<uint32_t>(UREGEX_CASE_INSENSITIVE) : 0U;
  std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
      icu::UnicodeString::fromUTF8(*translated), flags, parse_error, status));
  if (U_FAILURE(status) || !pattern) {
    return make_error("invalid regular expression \"" + std::string(ecmascript_pattern) +
                      "\": " + u_errorName(status));
  }
  auto engine = std::make_unique<Engine>();
  engine->pattern = std::move(pattern);
  // Uses new rather than make_shared because the constructor is private.
  return std::shared_ptr<const RegularExpression>(new RegularExpression(std::move(engine)));
}

// Returns nullopt for no match, a timeout or any ICU failure. On a match it returns one entry per
// capture group in order, so captures[0] is group 1.
std::optional<RegularExpression::Captures> RegularExpression::exec(std::string_view input) const {
  UErrorCode status = U_ZERO_ERROR;
  // An empty string_view may have a null data pointer, so an empty input passes "" with length
  // zero instead.
  std::unique_ptr<UText, UTextCloser> text(utext_openUTF8(
      nullptr, input.empty() ? "" : input.data(), static_cast<int64_t>(input.size()), &status));
  if (U_FAILURE(status)) return std::nullopt;
  // A matcher per call: RegexPattern may be shared between threads, RegexMatcher may not.
  std::unique_ptr<icu::RegexMatcher> matcher(engine_->pattern->matcher(status));
  if (U_FAILURE(status) || !matcher) return std::nullopt;
  matcher->reset(text.get());
  // The limit is set after reset. A timeout shows up as a failing status from matches, which makes
  // exec return nullopt.
  matcher->setTimeLimit(match_time_limit, status);
  // matches() requires the whole input to match, not just a prefix.
  const bool matched = matcher->matches(status);
  if (U_FAILURE(status) || !matched) return std::nullopt;
  Captures captures;
  const int32_t count = matcher->groupCount();
  captures.reserve(static_cast<std::size_t>(count));
  for (int32_t group = 1; group <= count; ++group) {
    // With UTF-8 UText input, native indexes are byte offsets into `input`.
    const int64_t start = matcher->start64(group, status);
    const int64_t end = matcher->end64(group, status);
    // A group that took no part in the match reports start -1. Any error for one group is cleared
    // so the remaining groups are still read.
    if (U_FAILURE(status) || start < 0) {
      status = U_ZERO_ERROR;
      captures.emplace_back(std::nullopt);
    } else {
      // Example: "(a)(b)?" run on "a" yields {"a", nullopt}.
      captures.emplace_back(std::string(
          input.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start))));
    }
  }
  return captures;
}

// Same setup as exec without reading groups: true only when the whole input matches within the
// time limit.
bool RegularExpression::test(std::string_view input) const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, UTextCloser> text(utext_openUTF8(
      nullptr, input.empty() ? "" : input.data(), static_cast<int64_t>(input.size()), &status));
  if (U_FAILURE(status)) return false;
  std::unique_ptr<icu::RegexMatcher> matcher(engine_->pattern->matcher(status));
  if (U_FAILURE(status) || !matcher) return false;
  matcher->reset(text.get());
  matcher->setTimeLimit(match_time_limit, status);
  const bool matched = matcher->matches(status);
  return U_SUCCESS(status) && matched;
}

}  // namespace vex::web::url_pattern
