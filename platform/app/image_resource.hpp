// Images the page holds in its resource table: raw RGBA pixels, made from pixels the page gives, or
// decoded from PNG, JPEG, ICO, BMP or GIF bytes (gdk-pixbuf does the decoding; no other format is
// handed to it, so no decoder the page did not ask for ever runs).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/app/application_context.hpp"
#include "platform/app/resource_table.hpp"
#include "platform/web/result.hpp"

namespace vex::app {

// Images larger than this on either side, or with more pixels than max_image_pixels, are refused
// before any pixel memory is taken.
inline constexpr std::uint32_t max_image_side = 16384;
inline constexpr std::uint64_t max_image_pixels = std::uint64_t{1} << 26U;  // 256 MiB of RGBA
// Files larger than this are not read.
inline constexpr std::uintmax_t max_image_file_size = 64U << 20U;

class ImageResource final : public Resource {
 public:
  explicit ImageResource(IconImage image_value) : image(std::move(image_value)) {}
  const IconImage image;  // owns its pixels
};

// Checks that `rgba` holds exactly width x height x 4 bytes of a size within the limits.
web::Result<IconImage> make_rgba_image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
// Decodes an encoded image to RGBA.
web::Result<IconImage> decode_image(std::span<const std::uint8_t> bytes);
// Reads and decodes an image file.
web::Result<IconImage> read_image_file(const std::filesystem::path& path);

}  // namespace vex::app
