// Window, monitor and menu operations of the headless backend, on its simulated windows.
//
// The simulated screen is one monitor of screen_size at scale 1, named "headless-0", whose work
// area is the whole screen. A window's outer frame equals its client area (no decorations are
// drawn); the web view fills the client area. The cursor rests at the screen's origin. Menus are
// kept as copies of what the platform handed over, so tests can look at them and choose items.
#include <utility>

#include "platform/app/menu_model.hpp"
#include "platform/backend/headless/headless_backend.hpp"

namespace vex::app {

namespace {

// The single simulated monitor, covering the whole screen. Each monitor query builds a fresh copy
// of it.
MonitorInfo the_monitor() {
  return MonitorInfo{.name = "headless-0",
                     .position = {0, 0},
                     .size = HeadlessBackend::screen_size,
                     .work_area_position = {0, 0},
                     .work_area_size = HeadlessBackend::screen_size,
                     .scale_factor = 1.0};
}

}  // namespace

// Labels come out in the map's order, which is sorted ascending by label.
std::vector<std::string> HeadlessBackend::window_labels() const {
  std::lock_guard guard(lock_);
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) labels.push_back(label);
  return labels;
}

web::Result<double> HeadlessBackend::window_scale_factor(std::string_view label) {
  auto window = find(label);
  if (!window) return std::move(window).error();
  return (*window)->scale_factor;
}

web::Result<PhysicalPosition> HeadlessBackend::window_inner_position(std::string_view label) {
  auto window = find(label);
  if (!window) return std::move(window).error();
  return (*window)->position;
}

// The outer position is the inner one, since no decorations are drawn around the client area.
web::Result<PhysicalPosition> HeadlessBackend::window_outer_position(std::string_view label) {
  return window_inner_position(label);
}

web::Result<PhysicalSize> HeadlessBackend::window_inner_size(std::string_view label) {
  auto window = find(label);
  if (!window) return std::move(window).error();
  return (*window)->inner_size;
}

web::Result<PhysicalSize> HeadlessBackend::window_outer_size(std::string_view label) {
  auto window = find(label);
  if (!window) return std::move(window).error();
  return (*window)->outer_size;
}

// Some flags are read from the definition, fixed at creation, such as fullscreen, decorated,
// resizable and always_on_top. Others come from the window's state, which window_minimize and
// window_maximize change.
web::Result<bool> HeadlessBackend::window_flag(std::string_view label, WindowFlag flag) {
  auto found = find(label);
  if (!found) return std::move(found).error();
  const HeadlessWindow& window = **found;
  const WindowDefinition& definition = window.definition;
  switch (flag) {
    case WindowFlag::fullscreen:
      return definition.fullscreen;
    case WindowFlag::minimized:
      return window.minimized;
    case WindowFlag::maximized:
      return window.maximized;
    case WindowFlag::focused:
      // A minimized window never reports focus, even though `focused` stays true.
      return window.focused && !window.minimized;
    case WindowFlag::decorated:
      return definition.decorations;
    case WindowFlag::resizable:
      return definition.resizable;
    case WindowFlag::maximizable:
      return definition.maximizable;
    case WindowFlag::minimizable:
      return definition.minimizable;
    case WindowFlag::closable:
      return definition.closable;
    case WindowFlag::visible:
      return window.visible;
    case WindowFlag::enabled:
      return true;
    case WindowFlag::always_on_top:
      return definition.always_on_top;
  }
  // Reached only for a value outside the enumerators.
  return web::make_error("unknown window flag");
}

web::Result<std::string> HeadlessBackend::window_title(std::string_view label) {
  auto window = find(label);
  if (!window) return std::move(window).error();
  return (*window)->title;
}

web::Result<WindowTheme> HeadlessBackend::window_theme(std::string_view label) {
  auto window = find(label);
  if (!window) return std::move(window).error();
  // A definition with no theme reports light.
  return (*window)->definition.theme.value_or(WindowTheme::light);
}

web::Result<std::optional<MonitorInfo>> HeadlessBackend::window_current_monitor(
    std::string_view label) {
  auto window = find(label);
  if (!window) return std::move(window).error();
  // Every existing window is on the one monitor, wherever its position lies.
  return std::optional<MonitorInfo>(the_monitor());
}

std::optional<MonitorInfo> HeadlessBackend::primary_monitor() { return the_monitor(); }

std::vector<MonitorInfo> HeadlessBackend::available_monitors() { return {the_monitor()}; }

std::optional<MonitorInfo> HeadlessBackend::monitor_from_point(double x, double y) {
  // The bounds are half-open: (1919.5, 0) is on the monitor, while (1920, 0) and (-1, 5) are not.
  if (x < 0 || y < 0 || x >= screen_size.width || y >= screen_size.height) return std::nullopt;
  return the_monitor();
}

// The cursor always rests at the origin.
web::Result<PhysicalPosition> HeadlessBackend::cursor_position() { return PhysicalPosition{0, 0}; }

web::Result<void> HeadlessBackend::window_close(std::string_view label) {
  // Checked first so that an unknown label gives an error; close_by_user alone would silently
  // ignore it.
  if (auto window = find(label); !window) return std::move(window).error();
  // Removes the window and tells the host, just as a user closing it would.
  close_by_user(label);
  return {};
}

web::Result<void> HeadlessBackend::window_minimize(std::string_view label) {
  auto window = find(label);
  if (!window) return std::move(window).error();
  (*window)->minimized = true;
  return {};
}

web::Result<void> HeadlessBackend::window_maximize(std::string_view label) {
  auto window = find(label);
  if (!window) return std::move(window).error();
  (*window)->maximized = true;
  (*window)->minimized = false;
  return {};
}

web::Result<void> HeadlessBackend::window_toggle_maximize(std::string_view label) {
  auto window = find(label);
  if (!window) return std::move(window).error();
  // As a desktop does: only a window that may be maximised and resized toggles.
  const WindowDefinition& definition = (*window)->definition;
  // A window with resizable false stays as it is, and the call still succeeds.
  if (definition.maximizable && definition.resizable) (*window)->maximized = !(*window)->maximized;
  return {};
}

web::Result<PhysicalPosition> HeadlessBackend::webview_position(std::string_view label) {
  if (auto window = find(label); !window) return std::move(window).error();
  // The web view sits at the client area's origin and has its size.
  return PhysicalPosition{0, 0};
}

web::Result<PhysicalSize> HeadlessBackend::webview_size(std::string_view label) {
  return window_inner_size(label);
}

web::Result<void> HeadlessBackend::popup_menu(
    std::string_view window_label, const MenuSpec& menu, std::optional<PhysicalPosition> at,
    std::function<void(std::string item_id)> on_activate) {
  if (auto window = find(window_label); !window) return std::move(window).error();
  // A copy replaces any earlier popup, so only the last one can be inspected. A missing `at` is
  // kept as nullopt.
  last_popup = std::make_shared<const MenuSpec>(menu);
  last_popup_activate = std::move(on_activate);
  last_popup_window = std::string(window_label);
  last_popup_at = at;
  return {};
}

web::Result<void> HeadlessBackend::set_window_menu(
    std::string_view window_label, const MenuSpec* menu,
    std::function<void(std::string item_id)> on_activate) {
  auto window = find(window_label);
  if (!window) return std::move(window).error();
  (*window)->menu = menu == nullptr ? nullptr : std::make_shared<const MenuSpec>(*menu);
  (*window)->menu_activate = menu == nullptr ? nullptr : std::move(on_activate);
  return {};
}

}  // namespace vex::app
