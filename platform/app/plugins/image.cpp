// The image family: images held in the calling page's resource table (task thread).
//
//   new        {rgba: [byte], width, height} -> the image's resource id
//   from_bytes {bytes: [byte]}               -> resource id of the decoded PNG/JPEG/ICO/BMP/GIF
//   from_path  {path: string}                -> resource id of the decoded image file
//   rgba       {rid}                         -> [byte]: the pixels, 4 bytes a pixel, rows from the
//   top;
//                                               an error when they cannot fit in one answer
//
// The images a page holds count against its memory budget (page_memory_budget).
//   size       {rid}                         -> {"width", "height"}
//
// "plugin:resources|close" releases an image.
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "platform/app/bridge.hpp"
#include "platform/app/core_plugins.hpp"
#include "platform/app/image_resource.hpp"
#include "platform/app/plugins/command_args.hpp"
#include "platform/app/resource_table.hpp"

namespace vex::app {

namespace {

namespace args = command_args;

// Every image the page holds counts against its memory budget, checked before the memory is taken.
web::Result<Json> add_image(const Invoke& invoke, IconImage image, MemoryCharge charge) {
  charge.shrink_to(image.bytes().size());
  return Json(resource_table(invoke)->add(
      std::make_shared<ImageResource>(std::move(image), std::move(charge))));
}

// Decodes within the page's budget: the decoder's peak for the size the header declares is
// charged before decoding starts, and what the image keeps stays charged.
web::Result<Json> decode_and_add(const Invoke& invoke, std::span<const std::uint8_t> bytes) {
  auto size = declared_image_size(bytes);
  if (!size) return std::move(size).error();
  auto charge = resource_table(invoke)->charge(
      size->pixels() * decode_bytes_per_pixel,
      "decoding a " + std::to_string(size->width) + "x" + std::to_string(size->height) + " image");
  if (!charge) return std::move(charge).error();
  auto image = decode_image(bytes);
  if (!image) return std::move(image).error();
  return add_image(invoke, std::move(*image), std::move(*charge));
}

web::Result<std::shared_ptr<ImageResource>> find_image(const Invoke& invoke) {
  auto rid = args::required_u32(invoke, "rid");
  if (!rid) return std::move(rid).error();
  auto resource = resource_table(invoke)->get(*rid);
  if (!resource) return web::make_error("resource id " + std::to_string(*rid) + " not found");
  auto image = std::dynamic_pointer_cast<ImageResource>(resource);
  if (!image) return web::make_error("resource id " + std::to_string(*rid) + " is not an image");
  return image;
}

web::Result<Json> new_image(const Invoke& invoke) {
  auto rgba = args::required_bytes(invoke, "rgba");
  if (!rgba) return std::move(rgba).error();
  auto width = args::required_u32(invoke, "width");
  if (!width) return std::move(width).error();
  auto height = args::required_u32(invoke, "height");
  if (!height) return std::move(height).error();
  auto charge = resource_table(invoke)->charge(
      rgba->size(), "an image of " + std::to_string(rgba->size()) + " bytes");
  if (!charge) return std::move(charge).error();
  auto image = make_rgba_image(std::move(*rgba), *width, *height);
  if (!image) return std::move(image).error();
  return add_image(invoke, std::move(*image), std::move(*charge));
}

web::Result<Json> from_bytes(const Invoke& invoke) {
  auto bytes = args::required_bytes(invoke, "bytes");
  if (!bytes) return std::move(bytes).error();
  return decode_and_add(invoke, *bytes);
}

web::Result<Json> from_path(const Invoke& invoke) {
  auto path = args::required_string(invoke, "path");
  if (!path) return std::move(path).error();
  if (path->empty()) return args::invalid(invoke, "path", "empty path");
  auto bytes = read_image_bytes(*path);
  if (!bytes) return std::move(bytes).error();
  auto added = decode_and_add(invoke, *bytes);
  if (!added) return web::make_error(*path + ": " + added.error().description);
  return added;
}

web::Result<Json> rgba(const Invoke& invoke) {
  auto image = find_image(invoke);
  if (!image) return std::move(image).error();
  auto bytes = (*image)->image.bytes();
  // At least two characters a byte ("0,"): an image whose answer cannot fit is refused unread.
  if (bytes.size() > max_bridge_answer_size / 2) {
    return web::make_error(
        "the pixels of image " + std::to_string(*args::required_u32(invoke, "rid")) + " (" +
        std::to_string(bytes.size()) + " bytes) are too many for one answer of at most " +
        std::to_string(max_bridge_answer_size) + " bytes");
  }
  // Written as an array of byte numbers straight from the bytes (see serialise_answer).
  return Json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

web::Result<Json> size(const Invoke& invoke) {
  auto image = find_image(invoke);
  if (!image) return std::move(image).error();
  return Json{{"width", (*image)->image.width}, {"height", (*image)->image.height}};
}

}  // namespace

Plugin create_image_plugin() {
  PluginBuilder builder = new_plugin_builder("image");
  add_plugin_command(builder, "new", Command{new_image, CommandThread::task});
  add_plugin_command(builder, "from_bytes", Command{from_bytes, CommandThread::task});
  add_plugin_command(builder, "from_path", Command{from_path, CommandThread::task});
  add_plugin_command(builder, "rgba", Command{rgba, CommandThread::task});
  add_plugin_command(builder, "size", Command{size, CommandThread::task});
  return std::move(*build_plugin(std::move(builder)));
}

}  // namespace vex::app
