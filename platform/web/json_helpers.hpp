// Small JSON readers for texts that come from outside (event payloads, bridge messages).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/web/result.hpp"

namespace vex::web {

// The text must be one JSON array whose elements are all strings; whitespace before and after it
// is allowed, anything else after it is an error.
Result<std::vector<std::string>> parse_json_string_list(std::string_view text);

}  // namespace vex::web
