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
inline constexpr std::uint64_t max_image_pixels = std::uint64_t{1}
                                                  << 24U;  // 64 MiB of RGBA, 4096 x 4096
// Files larger than this are not read.
inline constexpr std::uintmax_t max_image_file_size = 64U << 20U;
// What decoding takes per pixel at its peak: the decoder's pixels (at most 4 bytes) and the RGBA
// copy made of them.
inline constexpr std::uint64_t decode_bytes_per_pixel = 8;

class ImageResource final : public Resource {
 public:
  ImageResource(IconImage image_value, MemoryCharge charge_value)
      : image(std::move(image_value)), charge(std::move(charge_value)) {}
  const IconImage image;  // owns its pixels
  MemoryCharge charge;    // the pixels' share of the page's memory budget
};

struct ImageSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  [[nodiscard]] std::uint64_t pixels() const { return width * height; }
};

// Checks that `rgba` holds exactly width x height x 4 bytes of a size within the limits.
web::Result<IconImage> make_rgba_image(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                       std::uint32_t height);
// The size an encoded image's header declares, checked against the limits; no decoder runs.
web::Result<ImageSize> declared_image_size(std::span<const std::uint8_t> bytes);
// Decodes an encoded image to RGBA. An image that turns out larger than its header declares is
// refused before the decoder takes memory for its pixels.
web::Result<IconImage> decode_image(std::span<const std::uint8_t> bytes);
// Reads an image file's bytes (at most max_image_file_size).
web::Result<std::vector<std::uint8_t>> read_image_bytes(const std::filesystem::path& path);
// Reads and decodes an image file.
web::Result<IconImage> read_image_file(const std::filesystem::path& path);

}  // namespace vex::app
