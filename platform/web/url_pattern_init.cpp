/*
 * Builds a processed URLPatternInit from a caller's init, starting from `defaults`, then filling
 * unset components from a parsed base URL, then processing each component the init sets. For a
 * pattern, base URL components are escaped and init components keep their text, minus a stripped
 * ':', '?' or '#'. For a URL, each init component goes through its canonicalize_* function
 * instead. Hostname, port and pathname read `result.protocol`, so the protocol step must run
 * before them. The first parse or canonicalisation failure is returned at once, with no partial
 * result.
 */
#include "platform/web/url_pattern_init.hpp"

#include "platform/web/url.hpp"
#include "platform/web/url_pattern_canonicalize.hpp"
#include "platform/web/url_pattern_parser.hpp"
#include "platform/web/utf8.hpp"

namespace vex::web::url_pattern {

namespace {

// https://urlpattern.spec.whatwg.org/#process-a-base-url-string
std::string process_base_url_string(std::string_view input, InitType type) {
  // A URL's base components are used as they are; only a pattern needs its syntax characters
  // escaped, so that base text such as "a+b" is matched literally.
  if (type != InitType::pattern) return std::string(input);
  return escape_pattern_string(input);
}

// https://urlpattern.spec.whatwg.org/#is-an-absolute-pathname
bool is_absolute_pathname(std::string_view input, InitType type) {
  // Working on decoded code points makes each test look at whole characters; e.g. for a pattern
  // "\/x" and "{/x}" count as absolute, for a URL only "/x" does.
  const std::u32string code_points = utf8::to_code_points(input);
  if (code_points.empty()) return false;
  if (code_points[0] == U'/') return true;
  // For a URL only a leading '/' is absolute; the escaped-slash and group-opening forms below
  // exist only in pattern syntax.
  if (type == InitType::url) return false;
  if (code_points.size() < 2) return false;
  if (code_points[0] == U'\\' && code_points[1] == U'/') return true;
  if (code_points[0] == U'{' && code_points[1] == U'/') return true;
  return false;
}

std::string_view strip_leading(std::string_view value, char c) {
  if (!value.empty() && value.front() == c) value.remove_prefix(1);
  return value;
}

}  // namespace

Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type,
                                    const UrlPatternInit& defaults) {
  // Let result be the result of creating a new URLPatternInit, with each given component set.
  UrlPatternInit result = defaults;
  // The result never carries a base URL, even when `defaults` has one; the base is consumed by the
  // inheritance steps below.
  result.base_url.reset();

  std::optional<Url> base_url;
  if (init.base_url) {
    // A base URL that fails to parse is an error for both init types, reported together with its
    // text.
    auto parsed = parse_url(*init.base_url);
    if (!parsed)
      return make_error("invalid base URL \"" + *init.base_url +
                        "\": " + parsed.error().description);
    base_url = std::move(*parsed);
    const Url& base = *base_url;
    if (!init.protocol) result.protocol = process_base_url_string(base.scheme(), type);
    // The inheritance is a cascade: a component is taken from the base only when the init sets
    // none of the components before it. E.g. an init with only a pathname inherits protocol,
    // hostname and port (plus username and password for a URL), but neither search nor hash.
    // Username and password are never inherited for a pattern.
    if (type != InitType::pattern && !init.protocol && !init.hostname && !init.port &&
        !init.username) {
      result.username = process_base_url_string(base.username(), type);
    }
    if (type != InitType::pattern && !init.protocol && !init.hostname && !init.port &&
        !init.username && !init.password) {
      result.password = process_base_url_string(base.password(), type);
    }
    if (!init.protocol && !init.hostname) {
      result.hostname = process_base_url_string(base.hostname(), type);
    }
    if (!init.protocol && !init.hostname && !init.port) {
      // The port is copied as is, without process_base_url_string.
      result.port = std::string(base.port());
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = process_base_url_string(base.pathname(), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      // Any leading '?' or '#' of the base's search and hash is stripped, the same way the init's
      // own values are stripped further down.
      result.search = process_base_url_string(strip_leading(base.search(), '?'), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search &&
        !init.hash) {
      result.hash = process_base_url_string(strip_leading(base.hash(), '#'), type);
    }
  }

  // The "process ... for init" steps: a pattern keeps its text, a URL is canonicalised.
  const bool pattern = type == InitType::pattern;
  if (init.protocol) {
    // Let strippedValue be the given value with a single trailing U+003A (:) removed, if any.
    std::string_view stripped = *init.protocol;
    // Only one trailing ':' goes: "https:" becomes "https", "https::" becomes "https:".
    if (stripped.ends_with(':')) stripped.remove_suffix(1);
    if (pattern) {
      result.protocol = std::string(stripped);
    } else {
      auto canonical = canonicalize_protocol(stripped);
      if (!canonical) return std::move(canonical).error();
      result.protocol = std::move(*canonical);
    }
  }
  if (init.username) {
    if (pattern) {
      result.username = *init.username;
    } else {
      auto canonical = canonicalize_username(*init.username);
      if (!canonical) return std::move(canonical).error();
      result.username = std::move(*canonical);
    }
  }
  if (init.password) {
    if (pattern) {
      result.password = *init.password;
    } else {
      auto canonical = canonicalize_password(*init.password);
      if (!canonical) return std::move(canonical).error();
      result.password = std::move(*canonical);
    }
  }
  if (init.hostname) {
    if (pattern) {
      result.hostname = *init.hostname;
    } else {
      // The protocol passed here is the one settled above (the init's, the base's scheme or the
      // default), or "" when none is set.
      auto canonical = canonicalize_hostname(*init.hostname, result.protocol.value_or(""));
      if (!canonical) return std::move(canonical).error();
      result.hostname = std::move(*canonical);
    }
  }
  if (init.port) {
    if (pattern) {
      result.port = *init.port;
    } else {
      auto canonical = canonicalize_port(*init.port, result.protocol.value_or(""));
      if (!canonical) return std::move(canonical).error();
      result.port = std::move(*canonical);
    }
  }
  if (init.pathname) {
    result.pathname = *init.pathname;
    // A relative pathname is resolved against the base URL's path, up to its last "/".
    if (base_url && !base_url->has_opaque_path() && !is_absolute_pathname(*result.pathname, type)) {
      const std::string base_path = process_base_url_string(base_url->pathname(), type);
      const std::size_t slash_index = base_path.rfind('/');
      if (slash_index != std::string::npos) {
        // The base path is processed first so it can join pattern text. E.g. base path "/a/b/c"
        // and init pathname "d" give "/a/b/d". A base path with no '/' leaves the pathname
        // unresolved.
        result.pathname = base_path.substr(0, slash_index + 1) + *result.pathname;
      }
    }
    if (!pattern) {
      const std::string protocol = result.protocol.value_or("");
      // An empty or special scheme gets hierarchical path canonicalisation; any other scheme's
      // path is canonicalised as opaque.
      auto canonical = protocol.empty() || is_special_scheme(protocol)
                           ? canonicalize_pathname(*result.pathname)
                           : canonicalize_opaque_pathname(*result.pathname);
      if (!canonical) return std::move(canonical).error();
      result.pathname = std::move(*canonical);
    }
  }
  if (init.search) {
    const std::string_view stripped = strip_leading(*init.search, '?');
    if (pattern) {
      result.search = std::string(stripped);
    } else {
      auto canonical = canonicalize_search(stripped);
      if (!canonical) return std::move(canonical).error();
      result.search = std::move(*canonical);
    }
  }
  if (init.hash) {
    const std::string_view stripped = strip_leading(*init.hash, '#');
    if (pattern) {
      result.hash = std::string(stripped);
    } else {
      auto canonical = canonicalize_hash(stripped);
      if (!canonical) return std::move(canonical).error();
      result.hash = std::move(*canonical);
    }
  }
  return result;
}

}  // namespace vex::web::url_pattern
