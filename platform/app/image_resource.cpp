/*
 * Turns encoded image bytes or raw pixels into IconImage values that stay within fixed size
 * limits. Decoding is guarded twice. First declared_size reads the width and height from the
 * header of the sniffed format, and check_size refuses them before gdk-pixbuf is involved. Then a
 * loader typed to that same format decodes, while size_prepared_cb refuses any size beyond the
 * limits or beyond what the header declared. Decoded pixels with three or four channels are copied
 * into tightly packed 8-bit RGBA, which make_rgba_image checks once more; read_image_file puts a
 * bounded file read in front of decode_image.
 */
#include "platform/app/image_resource.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <string>
#include <system_error>
#include <utility>

namespace vex::app {

namespace {

// Formats a size for messages: 640 and 480 give "640x480".
std::string size_text(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// The side checks come first, so the product is formed only when both sides are at most
// max_image_side, where it cannot overflow. Example: 4096 x 4096 is exactly max_image_pixels and
// passes; 16384 x 16384 passes both side checks but has 2^28 pixels and is refused.
web::Result<void> check_size(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0)
    return web::make_error("image size " + size_text(width, height) + " is empty");
  if (width > max_image_side || height > max_image_side || width * height > max_image_pixels) {
    return web::make_error("image size " + size_text(width, height) + " is too large");
  }
  return {};
}

// The gdk-pixbuf loader for the format the bytes begin with, if it is one we decode.
std::optional<const char*> sniff_format(std::span<const std::uint8_t> bytes) {
  // Only a prefix is compared, and a span shorter than the magic never matches.
  auto begins = [&](std::initializer_list<std::uint8_t> magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
  };
  if (begins({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return "png";
  if (begins({0xFF, 0xD8, 0xFF})) return "jpeg";
  if (begins({0x00, 0x00, 0x01, 0x00})) return "ico";
  if (begins({'B', 'M'})) return "bmp";
  if (begins({'G', 'I', 'F', '8'})) return "gif";
  return std::nullopt;
}

// Reads `width` bytes from `at`, most significant first; the caller must already know that at +
// width bytes exist, and width must be at most 4. Example: 0x01 0x02 gives 258.
std::uint32_t big_endian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8U) | bytes[at + i];
  return value;
}

// As big_endian but least significant first: 0x02 0x01 gives 258.
std::uint32_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at,
                            std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i > 0; --i) value = (value << 8U) | bytes[at + i - 1];
  return value;
}

// The size an image declares in its header, read before any decoder sees it: decoders take memory
// for the whole image as soon as they have read its size, so an image that merely claims to be
// huge must be refused here.
web::Result<std::pair<std::uint64_t, std::uint64_t>> declared_size(
    std::string_view format, std::span<const std::uint8_t> bytes) {
  auto truncated = [&] {
    return web::make_error("invalid " + std::string(format) + " image: truncated header");
  };
  if (format == "png") {
    // The signature, then the IHDR chunk: length, "IHDR", width, height.
    if (bytes.size() < 24) return truncated();
    if (bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R') {
      return web::make_error("invalid png image: no IHDR chunk first");
    }
    // Offsets 16 and 20 follow the 8-byte signature plus the chunk's 4-byte length and 4-byte
    // type.
    return std::pair<std::uint64_t, std::uint64_t>{big_endian(bytes, 16, 4),
                                                   big_endian(bytes, 20, 4)};
  }
  if (format == "gif") {
    // Width at offset 6 and height at offset 8, each 16 bits little-endian, so 10 bytes must be
    // present.
    if (bytes.size() < 10) return truncated();
    return std::pair<std::uint64_t, std::uint64_t>{little_endian(bytes, 6, 2),
                                                   little_endian(bytes, 8, 2)};
  }
  if (format == "bmp") {
    // Offset 14 holds the size of the info header; 26 bytes are needed so the 32-bit height at
    // offset 22 can be read.
    if (bytes.size() < 26) return truncated();
    if (little_endian(bytes, 14, 4) == 12) {  // the old core header: 16-bit sizes
      return std::pair<std::uint64_t, std::uint64_t>{little_endian(bytes, 18, 2),
                                                     little_endian(bytes, 20, 2)};
    }
    const auto height =
        static_cast<std::int32_t>(little_endian(bytes, 22, 4));  // negative: rows from the top
    // Going through int64 gives the exact magnitude of any negative height, including the most
    // negative 32-bit value, without overflowing a negation. Example: 0xFFFFFF38 reads as -200 and
    // gives 200 rows.
    const std::uint64_t rows =
        height < 0
            ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(height))
            : static_cast<std::uint64_t>(height);
    // The width is read unsigned, so a value with its top bit set exceeds max_image_side and is
    // refused by check_size in declared_image_size.
    return std::pair<std::uint64_t, std::uint64_t>{little_endian(bytes, 18, 4), rows};
  }
  if (format == "ico") {
    // A directory entry's size is one byte (0 meaning 256), but an entry may hold a whole PNG
    // image, whose own header says how large it is: the largest of them counts.
    if (bytes.size() < 6) return truncated();
    // Entries are 16 bytes each, starting at offset 6, and each stores the offset of its image
    // data at entry + 12; a count of 0 returns the 256 x 256 start value.
    const std::size_t count = little_endian(bytes, 4, 2);
    // Starting at 256 x 256 covers the largest size a one-byte directory entry can state, so those
    // bytes never need reading.
    std::pair<std::uint64_t, std::uint64_t> largest{256, 256};
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t entry = 6 + 16 * i;
      if (entry + 16 > bytes.size()) return truncated();
      const std::size_t offset = little_endian(bytes, entry + 12, 4);
      // Keeps subspan(offset) non-empty; the recursive PNG read then does its own length check.
      if (offset >= bytes.size()) return truncated();
      auto inner = sniff_format(bytes.subspan(offset));
      if (inner && std::string_view(*inner) == "png") {
        auto embedded = declared_size("png", bytes.subspan(offset));
        if (!embedded) return std::move(embedded).error();
        largest = {std::max(largest.first, embedded->first),
                   std::max(largest.second, embedded->second)};
      }
    }
    return largest;
  }
  // JPEG: the segments up to the first frame header (SOF0..SOF15 but DHT, JPG and DAC).
  std::size_t at = 2;
  // Parsing starts after the first two bytes, which sniff_format already matched.
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return web::make_error("invalid jpeg image: broken segment list");
    const std::uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // segments without a length
      at += 2;
      continue;
    }
    // The length counts its own two bytes but not the marker, so the next segment begins at at + 2
    // + length. Example: FF E0 00 10 at offset 2 moves on to offset 20.
    const std::size_t length = big_endian(bytes, at + 2, 2);
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Height at at + 5 comes before width at at + 7, both 16-bit big-endian; the pair is still
      // returned width first.
      if (at + 9 > bytes.size()) return truncated();
      return std::pair<std::uint64_t, std::uint64_t>{big_endian(bytes, at + 7, 2),
                                                     big_endian(bytes, at + 5, 2)};
    }
    // A length under 2 cannot even cover its own length field.
    if (marker == 0xDA || marker == 0xD9 || length < 2) break;  // scan data or end before any frame
    at += 2 + length;
  }
  return web::make_error("invalid jpeg image: no frame header");
}

// Set by the loader's "size-prepared" signal: the size the image declares, checked before the
// loader takes memory for its pixels.
struct SizeGuard {
  // Pixel count from the header, set before the loader is fed; any decoder size above it is
  // refused.
  std::uint64_t declared_pixels = 0;
  bool too_large = false;
  // The size the decoder reported, kept only for the error message.
  int width = 0;
  int height = 0;
};

// Runs during the loader's write or close calls. It refuses non-positive sizes, sizes beyond the
// limits, and sizes with more pixels than the header declared, for example a header of 100 x 100
// but a decoder report of 100 x 200.
void size_prepared_cb(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* guard = static_cast<SizeGuard*>(data);
  guard->width = width;
  guard->height = height;
  if (width <= 0 || height <= 0 ||
      !check_size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)) ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
          guard->declared_pixels) {
    guard->too_large = true;
    gdk_pixbuf_loader_set_size(loader, 1, 1);  // decode nothing of size
  }
}

// Takes ownership of `error` and frees it, returning its message, or `fallback` when there is
// none; the caller must not touch `error` afterwards.
std::string take_message(GError* error, const char* fallback) {
  std::string message = error != nullptr && error->message != nullptr ? error->message : fallback;
  if (error != nullptr) g_error_free(error);
  return message;
}

}  // namespace

web::Result<IconImage> make_rgba_image(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                       std::uint32_t height) {
  // check_size runs first and bounds the product, so `expected` is small. Example: 2 x 3 needs 24
  // bytes.
  if (auto size = check_size(width, height); !size) return std::move(size).error();
  const std::uint64_t expected = std::uint64_t{width} * height * 4;
  if (rgba.size() != expected) {
    return web::make_error("image of size " + size_text(width, height) + " needs " +
                           std::to_string(expected) + " bytes of RGBA, found " +
                           std::to_string(rgba.size()));
  }
  return IconImage{.rgba = std::move(rgba), .width = width, .height = height};
}

web::Result<ImageSize> declared_image_size(std::span<const std::uint8_t> bytes) {
  auto format = sniff_format(bytes);
  if (!format)
    return web::make_error("unsupported image format (expected PNG, JPEG, ICO, BMP or GIF)");
  auto size = declared_size(*format, bytes);
  if (!size) return std::move(size).error();
  if (auto checked = check_size(size->first, size->second); !checked)
    return std::move(checked).error();
  return ImageSize{size->first, size->second};
}

web::Result<IconImage> decode_image(std::span<const std::uint8_t> bytes) {
  auto size = declared_image_size(bytes);
  if (!size) return std::move(size).error();
  // Cannot be empty: declared_image_size above fails unless sniff_format found a format.
  const char* format = *sniff_format(bytes);

  GError* error = nullptr;
  // The loader is created for the sniffed format only, so no other gdk-pixbuf loader sees the
  // bytes.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format, &error);
  if (loader == nullptr)
    return web::make_error("cannot decode " + std::string(format) + ": " +
                           take_message(error, "no loader"));
  SizeGuard guard;
  guard.declared_pixels = size->pixels();
  // `guard` lives in this stack frame; the callback writes to it only inside the write and close
  // calls below, and the loader is unreffed on every later return path.
  g_signal_connect(loader, "size-prepared", G_CALLBACK(size_prepared_cb), &guard);

  bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) != FALSE;
  std::string failure;
  if (!written) failure = take_message(error, "unreadable data");
  // take_message has freed the previous error, so close gets a fresh slot.
  error = nullptr;
  // Closing is needed even after a failed write; its own error then adds nothing.
  bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr) != FALSE;
  if (written && !closed) failure = take_message(error, "truncated data");

  // Checked before the pixbuf because, after the 1 x 1 request, a refused image could still yield
  // a valid small pixbuf.
  if (guard.too_large) {
    g_object_unref(loader);
    return web::make_error("image size " +
                           size_text(static_cast<std::uint64_t>(std::max(guard.width, 0)),
                                     static_cast<std::uint64_t>(std::max(guard.height, 0))) +
                           " is too large or empty");
  }
  // The pixbuf belongs to the loader, so only the loader is unreffed below.
  GdkPixbuf* decoded = failure.empty() ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // Only 8-bit RGB is accepted, with three channels, or four when it has alpha; the copy loop
  // below relies on exactly these layouts.
  if (decoded == nullptr || gdk_pixbuf_get_colorspace(decoded) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(decoded) != 8 ||
      gdk_pixbuf_get_n_channels(decoded) != (gdk_pixbuf_get_has_alpha(decoded) ? 4 : 3)) {
    g_object_unref(loader);
    return web::make_error("invalid " + std::string(format) +
                           " image: " + (failure.empty() ? "no image" : failure));
  }
  // Every format becomes 8-bit RGBA, copied straight from the decoder's rows (no third copy).
  const int width = gdk_pixbuf_get_width(decoded);
  const int height = gdk_pixbuf_get_height(decoded);
  const int stride = gdk_pixbuf_get_rowstride(decoded);
  const int channels = gdk_pixbuf_get_n_channels(decoded);
  const guint8* pixels = gdk_pixbuf_read_pixels(decoded);
  // Rows are read at the decoder's rowstride, which may exceed width times channels, and written
  // packed at width times 4.
  const auto row_bytes = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> out(row_bytes * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    const guint8* from = pixels + static_cast<std::ptrdiff_t>(row) * stride;
    std::uint8_t* to = out.data() + static_cast<std::size_t>(row) * row_bytes;
    if (channels == 4) {
      std::memcpy(to, from, row_bytes);
      continue;
    }
    // Three-channel rows gain an opaque alpha byte, so a 2-pixel row of 6 bytes becomes 8.
    for (int x = 0; x < width; ++x, from += 3, to += 4) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 255;
    }
  }
  g_object_unref(loader);
  // make_rgba_image checks the size and byte count of the result once more.
  return make_rgba_image(std::move(out), static_cast<std::uint32_t>(width),
                         static_cast<std::uint32_t>(height));
}

web::Result<IconImage> read_image_file(const std::filesystem::path& path) {
  auto bytes = read_image_bytes(path);
  if (!bytes) return std::move(bytes).error();
  auto image = decode_image(*bytes);
  // Decode errors get the path as a prefix; errors from read_image_bytes already name it.
  if (!image) return web::make_error(path.string() + ": " + image.error().description);
  return image;
}

web::Result<std::vector<std::uint8_t>> read_image_bytes(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overloads do not throw; a missing path, or one that cannot be inspected, gives
  // false here.
  if (!std::filesystem::is_regular_file(path, error))
    return web::make_error("no image file at " + path.string());
  auto size = std::filesystem::file_size(path, error);
  if (error) return web::make_error("cannot read " + path.string() + ": " + error.message());
  // The size is refused before any buffer is allocated.
  if (size > max_image_file_size)
    return web::make_error("image file " + path.string() + " is too large");
  std::ifstream file(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(size);
  // A short read fails the stream, so a file that shrank after file_size is refused rather than
  // padded with zeros.
  if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    return web::make_error("cannot read " + path.string());
  }
  return bytes;
}

}  // namespace vex::app
