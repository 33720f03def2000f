// Domain to ASCII (https://url.spec.whatwg.org/#concept-domain-to-ascii) through ICU's UTS #46
// implementation, with the options the URL Standard sets.
#pragma once

#include <string>
#include <string_view>

#include "platform/web/result.hpp"

namespace vex::web {

// https://url.spec.whatwg.org/#concept-domain-to-ascii with beStrict false. `domain` is UTF-8 (the
// percent-decoded host text; invalid sequences count as U+FFFD). Gives the ASCII domain, or an
// error naming the validation failure. A pure-ASCII domain never reaches ICU.
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace vex::web
