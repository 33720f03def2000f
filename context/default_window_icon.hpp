// The icon every window gets: the VEXLORA mark, 16 x 16, fully opaque.
#pragma once

#include <cstdint>
#include <span>

#include "platform/app/application_context.hpp"

namespace vex::context {

inline constexpr std::uint32_t default_window_icon_size = 16;

// The 1,024 RGBA bytes, rows from the top; static data.
std::span<const std::uint8_t> default_window_icon_pixels() noexcept;

// The icon borrowing those bytes.
app::IconImage default_window_icon();

}  // namespace vex::context
