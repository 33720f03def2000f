// libFuzzer target for UrlPattern::parse and matching. The input is a pattern, a newline and a URL.
// Whatever the input, nothing may crash; for a pattern that compiles, exec() must agree with test()
// (on the parsed URL and on the string), and the pattern made from the eight canonical component
// strings, when it compiles, must match the URL the same way; a constructor string split without
// tokens (a plain "scheme://host/path") must equal the parser's result over the tokens. The
// pattern part is kept to ASCII so that a regular expression cannot backtrack for minutes on one
// input. On a property failure the input is printed and the process aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/web/url_pattern.hpp"
#include "platform/web/url_pattern_init.hpp"

namespace {

using vex::web::UrlPattern;
using vex::web::UrlPatternComponent;
using vex::web::UrlPatternInit;

[[noreturn]] void fail(const char* what, std::string_view input) {
  std::fprintf(stderr, "url_pattern property failed: %s\ninput (%zu bytes): \"", what,
               input.size());
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      std::fputc(byte, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", byte);
    }
  }
  std::fprintf(stderr, "\"\n");
  std::abort();
}

// The dictionary of the eight canonical component strings. The dictionary form strips one
// trailing ":" from the protocol, one leading "?" from the search and one leading "#" from the
// hash, so such a character is doubled to survive.
UrlPatternInit canonical_init(const UrlPattern& pattern) {
  auto component = [&pattern](UrlPatternComponent which) {
    return std::string(pattern.component(which));
  };
  std::string protocol = component(UrlPatternComponent::protocol);
  if (protocol.ends_with(':')) protocol += ':';
  std::string search = component(UrlPatternComponent::search);
  if (search.starts_with('?')) search.insert(0, "?");
  std::string hash = component(UrlPatternComponent::hash);
  if (hash.starts_with('#')) hash.insert(0, "#");
  return UrlPatternInit{protocol,
                        component(UrlPatternComponent::username),
                        component(UrlPatternComponent::password),
                        component(UrlPatternComponent::hostname),
                        component(UrlPatternComponent::port),
                        component(UrlPatternComponent::pathname),
                        search,
                        hash,
                        std::nullopt};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view pattern_text = input.substr(0, newline);
  const std::string_view url_text =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  for (const char c : pattern_text) {
    if (static_cast<unsigned char>(c) >= 0x80) return -1;  // not kept in the corpus
  }

  const auto split = vex::web::url_pattern::parse_constructor_string(pattern_text);
  const auto by_tokens = vex::web::url_pattern::parse_constructor_string_by_tokens(pattern_text);
  if (split.has_value() != by_tokens.has_value())
    fail("the constructor string split and parse disagree", input);
  if (split && (split->protocol != by_tokens->protocol || split->username != by_tokens->username ||
                split->password != by_tokens->password || split->hostname != by_tokens->hostname ||
                split->port != by_tokens->port || split->pathname != by_tokens->pathname ||
                split->search != by_tokens->search || split->hash != by_tokens->hash)) {
    fail("the constructor string split and parse give other components", input);
  }

  // A relative pattern string is resolved against a fixed base.
  auto pattern = UrlPattern::parse(pattern_text);
  if (!pattern)
    pattern = UrlPattern::parse(pattern_text, std::string_view("https://example.com/base/"));
  if (!pattern) return 0;

  // The pattern made again from the canonical component strings (when it compiles: the standard
  // writes the hostname pattern "\\[" back as "[", which is then no IPv6 pattern, and an empty
  // optional group back as "{}?", which then vanishes) matches the same URLs.
  auto again = UrlPattern::parse(canonical_init(*pattern));

  auto url = vex::web::parse_url(url_text);
  if (url) {
    const bool tested = pattern->test(*url);
    const auto executed = pattern->exec(*url);
    if (tested != executed.has_value()) fail("exec() disagrees with test() on a URL", input);
    const auto tested_text = pattern->test(url_text);
    if (!tested_text || *tested_text != tested)
      fail("test() on the string disagrees with test() on the URL", input);
    if (again && again->test(*url) != tested)
      fail("the canonical pattern matches differently", input);
  }
  // As a dictionary: the URL text as a pathname, which goes through canonicalisation.
  const UrlPatternInit init{{}, {}, {}, {}, {}, std::string(url_text), {}, {}, {}};
  const auto tested_init = pattern->test(init);
  const auto executed_init = pattern->exec(init);
  if (!tested_init || !executed_init) fail("test()/exec() on a dictionary failed", input);
  if (*tested_init != executed_init->has_value())
    fail("exec() disagrees with test() on a dictionary", input);
  return 0;
}
