// The webview family's queries (task thread, answered on the main thread):
//
//   get_all_webviews -> [{"label", "windowLabel"}] of every web view the application manages
//   webview_position {label?} -> {"x", "y"}: the web view's place inside its window's client area
//   webview_size     {label?} -> {"width", "height"}
//
// In physical pixels. A call that leaves `label` out (or sends null) asks about the calling web
// view. "internal_toggle_devtools" is not a command of this family: the page's developer tools are
// not opened from the page.
#include <string>
#include <utility>

#include "platform/app/app.hpp"
#include "platform/app/core_plugins.hpp"
#include "platform/app/plugins/command_args.hpp"
#include "platform/app/plugins/window_json.hpp"

namespace vex::app {

namespace {

namespace args = command_args;

web::Result<Json> get_all_webviews(const Invoke& invoke) {
  Json list = Json::array();
  for (const Webview& webview : invoke.app.webviews()) {
    list.push_back(Json{{"label", webview.label}, {"windowLabel", webview.window_label}});
  }
  return list;
}

template <class Query>
web::Result<Json> about_webview(const Invoke& invoke, Query query) {
  auto label = args::webview_label(invoke);
  if (!label) return std::move(label).error();
  if (!invoke.app.find_webview(*label))
    return web::make_error("webview `" + *label + "` not found");
  return invoke.app.run_on_main_thread([&]() -> web::Result<Json> {
    auto value = query(invoke.app.backend(), *label);
    if (!value) return std::move(value).error();
    return to_json(*value);
  });
}

web::Result<Json> webview_position(const Invoke& invoke) {
  return about_webview(invoke, [](Backend& backend, const std::string& label) {
    return backend.webview_position(label);
  });
}

web::Result<Json> webview_size(const Invoke& invoke) {
  return about_webview(invoke, [](Backend& backend, const std::string& label) {
    return backend.webview_size(label);
  });
}

}  // namespace

Plugin create_webview_plugin() {
  PluginBuilder builder = new_plugin_builder("webview");
  add_plugin_command(builder, "get_all_webviews", Command{get_all_webviews, CommandThread::task});
  add_plugin_command(builder, "webview_position", Command{webview_position, CommandThread::task});
  add_plugin_command(builder, "webview_size", Command{webview_size, CommandThread::task});
  return std::move(*build_plugin(std::move(builder)));
}

}  // namespace vex::app
