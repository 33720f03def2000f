#include "platform/web/url_pattern_component.hpp"

#include <algorithm>

namespace vex::web::url_pattern {

namespace {

// ECMAScript "." (hence the full wildcard ".*") matches anything but these line terminators.
// One pass: "\n", "\r", U+2028 (E2 80 A8) and U+2029 (E2 80 A9).
bool has_line_terminator(std::string_view input) noexcept {
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (c == '\n' || c == '\r') return true;
    if (c == '\xE2' && i + 2 < input.size() && input[i + 1] == '\x80' &&
        (input[i + 2] == '\xA8' || input[i + 2] == '\xA9')) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<Result<void>> Component::compile_plain(Component& out, const PlainPattern& plain,
                                                     const EncodingCallback& encode,
                                                     const PatternOptions& options) {
  // The part list would be [fixed text] or [fixed text?, full wildcard "0" with prefix]; what
  // follows is generate a pattern string and the shape choice of compile() for those lists.
  std::string fixed;
  if (!plain.fixed.empty()) {
    auto encoded = encode(plain.fixed);
    if (!encoded) return Result<void>(std::move(encoded).error());
    fixed = std::move(*encoded);
  }
  if (!plain.wildcard) {
    out.pattern_string_ = escape_pattern_string(fixed);
    out.kind_ = Kind::fixed;
    out.text_ = std::move(fixed);
    return Result<void>();
  }
  auto prefix = encode(plain.prefix);
  if (!prefix) return Result<void>(std::move(prefix).error());
  auto suffix = encode("");
  if (!suffix) return Result<void>(std::move(suffix).error());
  if (!suffix->empty()) return std::nullopt;
  const bool has_fixed_part = !plain.fixed.empty();
  // The wildcard is grouped when its prefix is not the prefix code point, or when it has none and
  // the fixed text before it ends with the prefix code point; a nameless full wildcard after
  // fixed text (or first) is written "*".
  bool needs_grouping = !prefix->empty() && *prefix != options.prefix_code_point;
  if (!needs_grouping && prefix->empty() && has_fixed_part && !fixed.empty() &&
      !options.prefix_code_point.empty() && fixed.ends_with(options.prefix_code_point)) {
    needs_grouping = true;
  }
  std::string& pattern = out.pattern_string_;
  pattern = escape_pattern_string(fixed);
  if (needs_grouping) pattern += '{';
  pattern += escape_pattern_string(*prefix);
  pattern += '*';
  if (needs_grouping) pattern += '}';
  out.names_.emplace_back("0");
  if (!has_fixed_part && prefix->empty()) {
    out.kind_ = Kind::wildcard;
  } else {
    out.kind_ = Kind::prefix_wildcard;
    out.text_ = std::move(fixed);
    out.text_ += *prefix;
  }
  return Result<void>();
}

Result<Component> Component::compile(std::string_view input, const EncodingCallback& encode,
                                     const PatternOptions& options) {
  Component component;
  if (auto compiled = compile_into(component, input, encode, options); !compiled)
    return std::move(compiled).error();
  return component;
}

Result<void> Component::compile_into(Component& out, std::string_view input,
                                     const EncodingCallback& encode,
                                     const PatternOptions& options) {
  // Comparisons of the plain shapes are by bytes, so not under ignoreCase.
  if (!options.ignore_case) {
    if (const std::optional<PlainPattern> plain = split_plain_pattern(input, options)) {
      if (auto compiled = compile_plain(out, *plain, encode, options)) return std::move(*compiled);
    }
  }
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) return std::move(parts).error();
  Component component;
  // The name list is the name of each part that is not fixed text, in order (as generating the
  // regular expression makes it); the expression itself is generated only for a component that
  // runs one, below.
  for (const Part& part : *parts) {
    if (part.type != PartType::fixed_text) component.names_.push_back(part.name);
  }
  component.pattern_string_ = generate_pattern_string(*parts, options);
  component.has_regexp_groups_ = std::any_of(
      parts->begin(), parts->end(), [](const Part& part) { return part.type == PartType::regexp; });

  // Shapes that need no regular expression. Comparisons are by bytes, so not under ignoreCase,
  // except for the lone wildcard, which no case changes.
  std::size_t fixed_count = 0;
  while (fixed_count < parts->size() && (*parts)[fixed_count].type == PartType::fixed_text &&
         (*parts)[fixed_count].modifier == PartModifier::none) {
    ++fixed_count;
  }
  // The text of the leading fixed parts; taken from the part list only on the way out.
  const auto take_fixed_text = [&parts, fixed_count]() {
    if (fixed_count == 1) return std::move((*parts)[0].value);
    std::string text;
    for (std::size_t i = 0; i < fixed_count; ++i) text += (*parts)[i].value;
    return text;
  };
  if (fixed_count == parts->size() && !options.ignore_case) {
    component.kind_ = Kind::fixed;
    component.text_ = take_fixed_text();
    out = std::move(component);
    return {};
  }
  if (fixed_count + 1 == parts->size()) {
    const Part& last = parts->back();
    if (last.type == PartType::full_wildcard && last.modifier == PartModifier::none &&
        last.suffix.empty()) {
      if (fixed_count == 0 && last.prefix.empty()) {
        component.kind_ = Kind::wildcard;
        out = std::move(component);
        return {};
      }
      if (!options.ignore_case) {
        component.kind_ = Kind::prefix_wildcard;
        component.text_ = take_fixed_text() + last.prefix;
        out = std::move(component);
        return {};
      }
    }
  }

  // Let regular expression be RegExpCreate(regular expression string, flags); if this throws an
  // exception, catch it, and throw a TypeError.
  for (const Part& part : *parts) {
    if (part.type == PartType::fixed_text) continue;
    component.bare_optional_.push_back(part.modifier == PartModifier::optional &&
                                       part.prefix.empty() && part.suffix.empty());
  }
  const RegularExpressionAndNames generated =
      generate_regular_expression_and_name_list(*parts, options);
  auto regexp = RegularExpression::compile(generated.regular_expression, options.ignore_case);
  if (!regexp)
    return make_error("invalid URL pattern \"" + std::string(input) +
                      "\": " + regexp.error().description);
  component.kind_ = Kind::regexp;
  component.regexp_ = std::move(*regexp);
  out = std::move(component);
  return {};
}

bool Component::test(std::string_view input) const {
  switch (kind_) {
    case Kind::fixed:
      return input == text_;
    case Kind::wildcard:
      return !has_line_terminator(input);
    case Kind::prefix_wildcard:
      return input.starts_with(text_) && !has_line_terminator(input.substr(text_.size()));
    case Kind::regexp:
      break;
  }
  return regexp_->test(input);
}

std::optional<UrlPatternComponentResult> Component::exec(std::string_view input) const {
  UrlPatternComponentResult result;
  result.input = std::string(input);
  switch (kind_) {
    case Kind::fixed:
      if (input != text_) return std::nullopt;
      return result;
    case Kind::wildcard:
      if (has_line_terminator(input)) return std::nullopt;
      result.groups.emplace_back(names_.front(), std::string(input));
      return result;
    case Kind::prefix_wildcard:
      if (!input.starts_with(text_) || has_line_terminator(input.substr(text_.size())))
        return std::nullopt;
      result.groups.emplace_back(names_.front(), std::string(input.substr(text_.size())));
      return result;
    case Kind::regexp:
      break;
  }
  auto captures = regexp_->exec(input);
  if (!captures) return std::nullopt;
  // The groups are the component's names in order, each with its capture (a user group may hold
  // named groups of its own: those captures have no name of ours and are left out).
  for (std::size_t i = 0; i < names_.size(); ++i) {
    std::optional<std::string> value = i < captures->size() ? (*captures)[i] : std::nullopt;
    // ECMAScript rejects an iteration of a quantified group that matched the empty string (the
    // RepeatMatcher's empty check), so "(...)?" never captures "": it captures more, or nothing.
    // ICU keeps the empty capture; give it back as undefined.
    if (bare_optional_[i] && value && value->empty()) value.reset();
    result.groups.emplace_back(names_[i], std::move(value));
  }
  return result;
}

bool Component::matches_a_special_scheme() const {
  static constexpr std::string_view special_schemes[] = {"ftp",   "file", "http",
                                                         "https", "ws",   "wss"};
  return std::any_of(std::begin(special_schemes), std::end(special_schemes),
                     [this](std::string_view scheme) { return test(scheme); });
}

}  // namespace vex::web::url_pattern
