// The resources family: "close" {rid} releases the calling page's hold on any entry of its
// resource table (a menu, a menu item, an image). An object still in use elsewhere (an item inside
// a menu, a menu shown as a window's menu bar) lives on there. An unknown id is an error.
#include <string>
#include <utility>

#include "platform/app/core_plugins.hpp"
#include "platform/app/plugins/command_args.hpp"
#include "platform/app/resource_table.hpp"

namespace vex::app {

namespace {

web::Result<Json> close(const Invoke& invoke) {
  auto rid = command_args::required_u32(invoke, "rid");
  if (!rid) return std::move(rid).error();
  if (!resource_table(invoke)->close(*rid))
    return web::make_error("resource id " + std::to_string(*rid) + " not found");
  return Json(nullptr);
}

}  // namespace

Plugin create_resources_plugin() {
  PluginBuilder builder = new_plugin_builder("resources");
  add_plugin_command(builder, "close", Command{close, CommandThread::task});
  return std::move(*build_plugin(std::move(builder)));
}

}  // namespace vex::app
