// The image family: images held in the calling page's resource table (task thread).
//
//   new        {rgba: [byte], width, height} -> the image's resource id
//   from_bytes {bytes: [byte]}               -> resource id of the decoded PNG/JPEG/ICO/BMP/GIF
//   from_path  {path: string}                -> resource id of the decoded image file
//   rgba       {rid}                         -> [byte]: the pixels, 4 bytes a pixel, rows from the top
//   size       {rid}                         -> {"width", "height"}
//
// "plugin:resources|close" releases an image.
#include <memory>
#include <string>
#include <utility>

#include "platform/app/core_plugins.hpp"
#include "platform/app/image_resource.hpp"
#include "platform/app/plugins/command_args.hpp"
#include "platform/app/resource_table.hpp"

namespace vex::app {

namespace {

namespace args = command_args;

web::Result<Json> add_image(const Invoke& invoke, web::Result<IconImage> image) {
  if (!image) return std::move(image).error();
  return Json(resource_table(invoke)->add(std::make_shared<ImageResource>(std::move(*image))));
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
  return add_image(invoke, make_rgba_image(std::move(*rgba), *width, *height));
}

web::Result<Json> from_bytes(const Invoke& invoke) {
  auto bytes = args::required_bytes(invoke, "bytes");
  if (!bytes) return std::move(bytes).error();
  return add_image(invoke, decode_image(*bytes));
}

web::Result<Json> from_path(const Invoke& invoke) {
  auto path = args::required_string(invoke, "path");
  if (!path) return std::move(path).error();
  if (path->empty()) return args::invalid(invoke, "path", "empty path");
  return add_image(invoke, read_image_file(*path));
}

web::Result<Json> rgba(const Invoke& invoke) {
  auto image = find_image(invoke);
  if (!image) return std::move(image).error();
  auto bytes = (*image)->image.bytes();
  return Json(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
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
