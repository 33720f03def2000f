#include "platform/web/url_pattern.hpp"

#include "platform/web/url_pattern_canonicalize.hpp"
#include "platform/web/url_pattern_component.hpp"
#include "platform/web/url_pattern_init.hpp"

namespace vex::web {

using url_pattern::Component;

// The eight compiled components, immutable once built; shared by every copy of a UrlPattern and
// used from any thread.
class UrlPatternMatcher {
 public:
  std::array<Component, url_pattern_component_count> components;

  // https://urlpattern.spec.whatwg.org/#url-pattern-match for component values already made.
  template <class Values>
  [[nodiscard]] bool test(const Values& values) const {
    for (std::size_t i = 0; i < url_pattern_component_count; ++i) {
      if (!components[i].test(values[i])) return false;
    }
    return true;
  }
  template <class Values>
  [[nodiscard]] std::optional<UrlPatternResult> exec(const Values& values) const {
    UrlPatternResult result;
    for (std::size_t i = 0; i < url_pattern_component_count; ++i) {
      auto component = components[i].exec(values[i]);
      if (!component) return std::nullopt;
      result.components[i] = std::move(*component);
    }
    return result;
  }
};

namespace {

using url_pattern::InitType;

std::optional<std::string>& init_field(UrlPatternInit& init, UrlPatternComponent which) {
  switch (which) {
    case UrlPatternComponent::protocol:
      return init.protocol;
    case UrlPatternComponent::username:
      return init.username;
    case UrlPatternComponent::password:
      return init.password;
    case UrlPatternComponent::hostname:
      return init.hostname;
    case UrlPatternComponent::port:
      return init.port;
    case UrlPatternComponent::pathname:
      return init.pathname;
    case UrlPatternComponent::search:
      return init.search;
    case UrlPatternComponent::hash:
      break;
  }
  return init.hash;
}

// https://urlpattern.spec.whatwg.org/#hostname-pattern-is-an-ipv6-address
// Read on bytes: the code points asked about are ASCII, and an ASCII byte is a whole code point
// (a lone code point of several bytes is never "[", "{" or "\\", so "fewer than two code points"
// needs no count).
bool hostname_pattern_is_an_ipv6_address(std::string_view input) {
  if (input.size() < 2) return false;
  if (input[0] == '[') return true;
  if (input[0] == '{' && input[1] == '[') return true;
  if (input[0] == '\\' && input[1] == '[') return true;
  return false;
}

Result<std::shared_ptr<const UrlPatternMatcher>> create(const UrlPatternInit& init,
                                                        UrlPatternOptions options) {
  // Let processedInit be the result of process a URLPatternInit given init, "pattern", and nulls.
  auto processed_result = url_pattern::process_init(init, InitType::pattern, UrlPatternInit{});
  if (!processed_result) return std::move(processed_result).error();
  UrlPatternInit& processed = *processed_result;
  // Components left unset match anything.
  for (std::size_t i = 0; i < url_pattern_component_count; ++i) {
    auto& value = init_field(processed, static_cast<UrlPatternComponent>(i));
    if (!value) value = "*";
  }
  // A special scheme's default port written out is the same as no port.
  if (url_pattern::is_special_scheme(*processed.protocol) &&
      url_pattern::default_port(*processed.protocol) == *processed.port) {
    processed.port = "";
  }

  auto matcher = std::make_shared<UrlPatternMatcher>();
  auto& components = matcher->components;
  const url_pattern::PatternOptions default_options = url_pattern::default_options();
  auto compile = [&](UrlPatternComponent which, const url_pattern::EncodingCallback& encode,
                     const url_pattern::PatternOptions& component_options) -> Result<void> {
    return Component::compile_into(components[static_cast<std::size_t>(which)],
                                   *init_field(processed, which), encode, component_options);
  };
  if (auto r = compile(UrlPatternComponent::protocol, url_pattern::canonicalize_protocol,
                       default_options);
      !r) {
    return std::move(r).error();
  }
  if (auto r = compile(UrlPatternComponent::username, url_pattern::canonicalize_username,
                       default_options);
      !r) {
    return std::move(r).error();
  }
  if (auto r = compile(UrlPatternComponent::password, url_pattern::canonicalize_password,
                       default_options);
      !r) {
    return std::move(r).error();
  }
  const url_pattern::EncodingCallback hostname_encoding =
      hostname_pattern_is_an_ipv6_address(*processed.hostname)
          ? url_pattern::EncodingCallback(url_pattern::canonicalize_ipv6_hostname)
          : url_pattern::EncodingCallback(
                [](std::string_view value) { return url_pattern::canonicalize_hostname(value); });
  if (auto r = compile(UrlPatternComponent::hostname, hostname_encoding,
                       url_pattern::hostname_options());
      !r) {
    return std::move(r).error();
  }
  const url_pattern::EncodingCallback port_encoding = [](std::string_view value) {
    return url_pattern::canonicalize_port(value);
  };
  if (auto r = compile(UrlPatternComponent::port, port_encoding, default_options); !r)
    return std::move(r).error();

  url_pattern::PatternOptions compile_options = default_options;
  compile_options.ignore_case = options.ignore_case;
  const bool special = components[static_cast<std::size_t>(UrlPatternComponent::protocol)]
                           .matches_a_special_scheme();
  if (special) {
    url_pattern::PatternOptions path_options = url_pattern::pathname_options();
    path_options.ignore_case = options.ignore_case;
    if (auto r = compile(UrlPatternComponent::pathname, url_pattern::canonicalize_pathname,
                         path_options);
        !r) {
      return std::move(r).error();
    }
  } else if (auto r = compile(UrlPatternComponent::pathname,
                              url_pattern::canonicalize_opaque_pathname, compile_options);
             !r) {
    return std::move(r).error();
  }
  if (auto r =
          compile(UrlPatternComponent::search, url_pattern::canonicalize_search, compile_options);
      !r) {
    return std::move(r).error();
  }
  if (auto r = compile(UrlPatternComponent::hash, url_pattern::canonicalize_hash, compile_options);
      !r) {
    return std::move(r).error();
  }
  return std::shared_ptr<const UrlPatternMatcher>(std::move(matcher));
}

std::string_view without_first(std::string_view value) {
  return value.empty() ? value : value.substr(1);
}

// The component values of a parsed URL, as the match algorithm takes them; views into `url`.
std::array<std::string_view, url_pattern_component_count> url_values(const Url& url) {
  return {url.scheme(),
          url.username(),
          url.password(),
          url.hostname(),
          url.port(),
          url.pathname(),
          without_first(url.search()),
          without_first(url.hash())};
}

// The component values of a URLPatternInit being matched: each starts as "" and is canonicalised.
std::optional<std::array<std::string, url_pattern_component_count>> init_values(
    const UrlPatternInit& input) {
  UrlPatternInit defaults{"", "", "", "", "", "", "", "", std::nullopt};
  auto processed = url_pattern::process_init(input, InitType::url, defaults);
  if (!processed) return std::nullopt;
  std::array<std::string, url_pattern_component_count> values;
  for (std::size_t i = 0; i < url_pattern_component_count; ++i) {
    values[i] = std::move(*init_field(*processed, static_cast<UrlPatternComponent>(i)));
  }
  return values;
}

// Parses `input` against the optional base; nullopt when either does not parse.
std::optional<Url> parse_with_base(std::string_view input,
                                   std::optional<std::string_view> base_url) {
  std::optional<Url> base;
  if (base_url) {
    auto parsed_base = parse_url(*base_url);
    if (!parsed_base) return std::nullopt;
    base = std::move(*parsed_base);
  }
  auto url = parse_url(input, base ? &*base : nullptr);
  if (!url) return std::nullopt;
  return std::move(*url);
}

}  // namespace

Result<UrlPattern> UrlPattern::parse(std::string_view input,
                                     std::optional<std::string_view> base_url,
                                     UrlPatternOptions options) {
  auto init = url_pattern::parse_constructor_string(input);
  if (!init) return std::move(init).error();
  if (!base_url && !init->protocol) {
    return make_error("invalid URL pattern \"" + std::string(input) +
                      "\": a pattern without a scheme needs a base URL");
  }
  if (base_url) init->base_url = std::string(*base_url);
  auto matcher = create(*init, options);
  if (!matcher) return std::move(matcher).error();
  UrlPattern pattern;
  pattern.matcher_ = std::move(*matcher);
  return pattern;
}

Result<UrlPattern> UrlPattern::parse(const UrlPatternInit& init, UrlPatternOptions options) {
  auto matcher = create(init, options);
  if (!matcher) return std::move(matcher).error();
  UrlPattern pattern;
  pattern.matcher_ = std::move(*matcher);
  return pattern;
}

std::string_view UrlPattern::component(UrlPatternComponent which) const {
  return matcher_->components[static_cast<std::size_t>(which)].pattern_string();
}

bool UrlPattern::has_regexp_groups() const {
  for (const Component& component : matcher_->components) {
    if (component.has_regexp_groups()) return true;
  }
  return false;
}

bool UrlPattern::test(const Url& url) const { return matcher_->test(url_values(url)); }

Result<bool> UrlPattern::test(std::string_view input,
                              std::optional<std::string_view> base_url) const {
  const std::optional<Url> url = parse_with_base(input, base_url);
  return url && test(*url);
}

Result<bool> UrlPattern::test(const UrlPatternInit& input) const {
  const auto values = init_values(input);
  return values && matcher_->test(*values);
}

std::optional<UrlPatternResult> UrlPattern::exec(const Url& url) const {
  return matcher_->exec(url_values(url));
}

Result<std::optional<UrlPatternResult>> UrlPattern::exec(
    std::string_view input, std::optional<std::string_view> base_url) const {
  const std::optional<Url> url = parse_with_base(input, base_url);
  if (!url) return std::optional<UrlPatternResult>();
  return exec(*url);
}

Result<std::optional<UrlPatternResult>> UrlPattern::exec(const UrlPatternInit& input) const {
  const auto values = init_values(input);
  if (!values) return std::optional<UrlPatternResult>();
  return matcher_->exec(*values);
}

}  // namespace vex::web
