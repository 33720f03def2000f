// The window family: queries of the windows, their monitors and the cursor, and the actions the
// page is granted (close, minimize, maximize, internal_toggle_maximize). Every command runs on a
// task thread and hands its backend call to the main thread.
//
// Arguments: {"label": window label} names the window, as the page API sends it; a call that leaves
// it out (or sends null) is about the calling web view's own window. monitor_from_point takes
// {"x": number, "y": number} in physical pixels of the virtual screen.
//
// Answers: positions {"x", "y"} and sizes {"width", "height"} in physical pixels (logical pixels
// times the window's scale factor); a monitor is {"name": text|null, "position", "size",
// "workArea": {"position", "size"}, "scaleFactor"}, or null where there is none; theme is "light"
// or "dark"; get_all_windows is the list of window labels; actions answer null.
#include <string>
#include <utility>

#include "platform/app/app.hpp"
#include "platform/app/core_plugins.hpp"
#include "platform/app/plugins/command_args.hpp"
#include "platform/app/plugins/window_json.hpp"

namespace vex::app {

namespace {

namespace args = command_args;

// A command about one window: reads the label, then runs `query(backend, label)` on the main thread
// and turns its value into JSON.
template <class Query>
web::Result<Json> about_window(const Invoke& invoke, Query query) {
  auto label = args::window_label(invoke);
  if (!label) return std::move(label).error();
  return invoke.app.run_on_main_thread([&]() -> web::Result<Json> {
    auto value = query(invoke.app.backend(), *label);
    if (!value) return std::move(value).error();
    return to_json(*value);
  });
}

template <class Action>
web::Result<Json> window_action(const Invoke& invoke, Action action) {
  auto label = args::window_label(invoke);
  if (!label) return std::move(label).error();
  return invoke.app.run_on_main_thread([&]() -> web::Result<Json> {
    auto done = action(invoke.app.backend(), *label);
    if (!done) return std::move(done).error();
    return Json(nullptr);
  });
}

Command task(std::function<web::Result<Json>(const Invoke&)> handler) {
  return Command{std::move(handler), CommandThread::task};
}

Command flag_query(WindowFlag flag) {
  return task([flag](const Invoke& invoke) {
    return about_window(invoke, [flag](Backend& backend, const std::string& label) {
      return backend.window_flag(label, flag);
    });
  });
}

web::Result<Json> monitor_from_point(const Invoke& invoke) {
  auto x = args::required_number(invoke, "x");
  if (!x) return std::move(x).error();
  auto y = args::required_number(invoke, "y");
  if (!y) return std::move(y).error();
  return invoke.app.run_on_main_thread(
      [&] { return to_json(invoke.app.backend().monitor_from_point(*x, *y)); });
}

web::Result<Json> cursor_position(const Invoke& invoke) {
  return invoke.app.run_on_main_thread([&]() -> web::Result<Json> {
    auto position = invoke.app.backend().cursor_position();
    if (!position) return std::move(position).error();
    return to_json(*position);
  });
}

}  // namespace

Plugin create_window_plugin() {
  PluginBuilder builder = new_plugin_builder("window");

  // Windows, monitors and the cursor.
  add_plugin_command(builder, "get_all_windows",
                     task([](const Invoke& invoke) -> web::Result<Json> {
                       return invoke.app.run_on_main_thread(
                           [&] { return Json(invoke.app.backend().window_labels()); });
                     }));
  add_plugin_command(builder, "available_monitors",
                     task([](const Invoke& invoke) -> web::Result<Json> {
                       return invoke.app.run_on_main_thread(
                           [&] { return to_json(invoke.app.backend().available_monitors()); });
                     }));
  add_plugin_command(builder, "primary_monitor",
                     task([](const Invoke& invoke) -> web::Result<Json> {
                       return invoke.app.run_on_main_thread(
                           [&] { return to_json(invoke.app.backend().primary_monitor()); });
                     }));
  add_plugin_command(builder, "current_monitor", task([](const Invoke& invoke) {
                       return about_window(invoke, [](Backend& backend, const std::string& label) {
                         return backend.window_current_monitor(label);
                       });
                     }));
  add_plugin_command(builder, "monitor_from_point", task(monitor_from_point));
  add_plugin_command(builder, "cursor_position", task(cursor_position));

  // Geometry.
  add_plugin_command(builder, "scale_factor", task([](const Invoke& invoke) {
                       return about_window(invoke, [](Backend& backend, const std::string& label) {
                         return backend.window_scale_factor(label);
                       });
                     }));
  add_plugin_command(builder, "inner_position", task([](const Invoke& invoke) {
                       return about_window(invoke, [](Backend& backend, const std::string& label) {
                         return backend.window_inner_position(label);
                       });
                     }));
  add_plugin_command(builder, "outer_position", task([](const Invoke& invoke) {
                       return about_window(invoke, [](Backend& backend, const std::string& label) {
                         return backend.window_outer_position(label);
                       });
                     }));
  add_plugin_command(builder, "inner_size", task([](const Invoke& invoke) {
                       return about_window(invoke, [](Backend& backend, const std::string& label) {
                         return backend.window_inner_size(label);
                       });
                     }));
  add_plugin_command(builder, "outer_size", task([](const Invoke& invoke) {
                       return about_window(invoke, [](Backend& backend, const std::string& label) {
                         return backend.window_outer_size(label);
                       });
                     }));

  // State.
  add_plugin_command(builder, "is_fullscreen", flag_query(WindowFlag::fullscreen));
  add_plugin_command(builder, "is_minimized", flag_query(WindowFlag::minimized));
  add_plugin_command(builder, "is_maximized", flag_query(WindowFlag::maximized));
  add_plugin_command(builder, "is_focused", flag_query(WindowFlag::focused));
  add_plugin_command(builder, "is_decorated", flag_query(WindowFlag::decorated));
  add_plugin_command(builder, "is_resizable", flag_query(WindowFlag::resizable));
  add_plugin_command(builder, "is_maximizable", flag_query(WindowFlag::maximizable));
  add_plugin_command(builder, "is_minimizable", flag_query(WindowFlag::minimizable));
  add_plugin_command(builder, "is_closable", flag_query(WindowFlag::closable));
  add_plugin_command(builder, "is_visible", flag_query(WindowFlag::visible));
  add_plugin_command(builder, "is_enabled", flag_query(WindowFlag::enabled));
  add_plugin_command(builder, "is_always_on_top", flag_query(WindowFlag::always_on_top));
  add_plugin_command(builder, "title", task([](const Invoke& invoke) {
                       return about_window(invoke, [](Backend& backend, const std::string& label) {
                         return backend.window_title(label);
                       });
                     }));
  add_plugin_command(builder, "theme", task([](const Invoke& invoke) {
                       return about_window(invoke, [](Backend& backend, const std::string& label) {
                         return backend.window_theme(label);
                       });
                     }));

  // Actions.
  add_plugin_command(builder, "close", task([](const Invoke& invoke) {
                       return window_action(invoke, [](Backend& backend, const std::string& label) {
                         return backend.window_close(label);
                       });
                     }));
  add_plugin_command(builder, "minimize", task([](const Invoke& invoke) {
                       return window_action(invoke, [](Backend& backend, const std::string& label) {
                         return backend.window_minimize(label);
                       });
                     }));
  add_plugin_command(builder, "maximize", task([](const Invoke& invoke) {
                       return window_action(invoke, [](Backend& backend, const std::string& label) {
                         return backend.window_maximize(label);
                       });
                     }));
  add_plugin_command(builder, "internal_toggle_maximize", task([](const Invoke& invoke) {
                       return window_action(invoke, [](Backend& backend, const std::string& label) {
                         return backend.window_toggle_maximize(label);
                       });
                     }));

  return std::move(*build_plugin(std::move(builder)));
}

}  // namespace vex::app
