// The platform's JSON value type: nlohmann::json, ordered by key.
#pragma once

#include <nlohmann/json.hpp>

namespace vex::app {
using Json = nlohmann::json;
}  // namespace vex::app
