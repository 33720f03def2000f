// Processing of a URLPatternInit (https://urlpattern.spec.whatwg.org/#process-a-urlpatterninit):
// inheriting components from a base URL and canonicalising (for a URL being matched) or escaping
// (for a pattern) each component.
#pragma once

#include <cstdint>

#include "platform/web/result.hpp"
#include "platform/web/url_pattern.hpp"

namespace vex::web::url_pattern {

enum class InitType : std::uint8_t { pattern, url };

// Every component of `defaults` that is set is the starting value of that component (the
// standard's protocol, username, ... arguments; unset means null).
Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type,
                                    const UrlPatternInit& defaults);

// https://urlpattern.spec.whatwg.org/#parse-a-constructor-string. A plain "scheme://host/path"
// is split without tokenizing; anything else runs the parser over the tokens.
Result<UrlPatternInit> parse_constructor_string(std::string_view input);
// The same, always over the tokens. Exposed for tests.
Result<UrlPatternInit> parse_constructor_string_by_tokens(std::string_view input);

}  // namespace vex::web::url_pattern
