// WHATWG URL Pattern Standard (https://urlpattern.spec.whatwg.org/).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/result.hpp"
#include "platform/web/url.hpp"

namespace vex::web {

// The eight components, in the standard's order.
enum class UrlPatternComponent : std::uint8_t {
  protocol,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash
};
inline constexpr std::size_t url_pattern_component_count = 8;

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatterninit
struct UrlPatternInit {
  std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash,
      base_url;
};

struct UrlPatternOptions {
  bool ignore_case = false;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatterncomponentresult
struct UrlPatternComponentResult {
  std::string input;
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};
struct UrlPatternResult {
  std::array<UrlPatternComponentResult, url_pattern_component_count> components;
};

class UrlPatternMatcher;  // compiled component matchers (fixed text, full wildcard, or regex)

class UrlPattern {
 public:
  // new URLPattern(input, baseURL?, options?)
  static Result<UrlPattern> parse(std::string_view input,
                                  std::optional<std::string_view> base_url = {},
                                  UrlPatternOptions options = {});
  static Result<UrlPattern> parse(const UrlPatternInit& init, UrlPatternOptions options = {});

  // The pattern string of each component.
  [[nodiscard]] std::string_view component(UrlPatternComponent which) const;
  [[nodiscard]] bool has_regexp_groups() const;

  // test() and exec() against a parsed URL; the string forms parse the input (with an optional
  // base) first and fail to match when it does not parse.
  [[nodiscard]] bool test(const Url& url) const;
  [[nodiscard]] Result<bool> test(std::string_view input,
                                  std::optional<std::string_view> base_url = {}) const;
  [[nodiscard]] Result<bool> test(const UrlPatternInit& input) const;
  [[nodiscard]] std::optional<UrlPatternResult> exec(const Url& url) const;
  [[nodiscard]] Result<std::optional<UrlPatternResult>> exec(
      std::string_view input, std::optional<std::string_view> base_url = {}) const;
  [[nodiscard]] Result<std::optional<UrlPatternResult>> exec(const UrlPatternInit& input) const;

 private:
  std::shared_ptr<const UrlPatternMatcher> matcher_;
};

}  // namespace vex::web
