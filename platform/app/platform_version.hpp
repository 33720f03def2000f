// The platform layer's own version, which the page can ask for ("plugin:app|vexkit_version").
#pragma once

#include <string_view>

namespace vex::app {

inline constexpr std::string_view platform_version = "0.1.0";

}  // namespace vex::app
