#include "context/default_window_icon.hpp"

#include <array>

namespace vex::context {

namespace {

// Drawn by tools/make_icons.py from the same design as the icon files in icons/.
constexpr std::array<std::uint8_t, default_window_icon_size* default_window_icon_size* 4> pixels = {
#include "context/default_window_icon_pixels.inc"
};

}  // namespace

std::span<const std::uint8_t> default_window_icon_pixels() noexcept { return pixels; }

app::IconImage default_window_icon() {
  return app::IconImage{.rgba = default_window_icon_pixels(),
                        .width = default_window_icon_size,
                        .height = default_window_icon_size};
}

}  // namespace vex::context
