// Canonicalisation of URL Pattern components (https://urlpattern.spec.whatwg.org/#canon): the
// encoding callbacks that the pattern parser applies to fixed text, and the same steps applied to
// the components of a URLPatternInit being matched. Each follows what the URL Standard's basic URL
// parser does to that component under a state override, built on our URL parser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/web/result.hpp"

namespace vex::web::url_pattern {

// https://url.spec.whatwg.org/#special-scheme
bool is_special_scheme(std::string_view scheme) noexcept;
// https://url.spec.whatwg.org/#default-port: "" when the scheme has none.
std::string_view default_port(std::string_view scheme) noexcept;

// https://urlpattern.spec.whatwg.org/#canonicalize-a-protocol
Result<std::string> canonicalize_protocol(std::string_view value);
// https://urlpattern.spec.whatwg.org/#canonicalize-a-username
Result<std::string> canonicalize_username(std::string_view value);
// https://urlpattern.spec.whatwg.org/#canonicalize-a-password
Result<std::string> canonicalize_password(std::string_view value);
// https://urlpattern.spec.whatwg.org/#canonicalize-a-hostname. Parsed as the host of a special URL
// (a domain: lower-cased, IDNA), unless `protocol` names a scheme that is not special.
Result<std::string> canonicalize_hostname(std::string_view value, std::string_view protocol = {});
// https://urlpattern.spec.whatwg.org/#canonicalize-an-ipv6-hostname
Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
// https://urlpattern.spec.whatwg.org/#canonicalize-a-port. The scheme's default port gives "".
Result<std::string> canonicalize_port(std::string_view value,
                                      std::optional<std::string_view> protocol = {});
// https://urlpattern.spec.whatwg.org/#canonicalize-a-pathname
Result<std::string> canonicalize_pathname(std::string_view value);
// https://urlpattern.spec.whatwg.org/#canonicalize-an-opaque-pathname
Result<std::string> canonicalize_opaque_pathname(std::string_view value);
// https://urlpattern.spec.whatwg.org/#canonicalize-a-search
Result<std::string> canonicalize_search(std::string_view value);
// https://urlpattern.spec.whatwg.org/#canonicalize-a-hash
Result<std::string> canonicalize_hash(std::string_view value);

}  // namespace vex::web::url_pattern
