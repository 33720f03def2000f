// Window and web-view queries and actions of the GTK backend, and the monitors and the cursor.
//
// GDK works in logical pixels; the framework answers in physical pixels, so every position and
// size is multiplied by the scale factor of the window (or of the monitor it is about). The client
// area is the window's own GDK window; the outer frame is what the window manager draws around it
// (the same as the client area when no window manager decorates it).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/backend/gtk/gtk_backend.hpp"

namespace vex::app {

namespace {

// Answers the framework's questions about windows, web views, monitors and the cursor, and carries
// out the window actions, all in physical pixels. Each window or web-view method first looks its
// record up by label and returns a not-found error when there is no record or its window pointer
// is null, so a record whose window has gone counts as absent. Positions, sizes and state come
// from the GDK window once it is realised, and before that from the GtkWindow's own position and
// size and the state kept in the record. Each value is multiplied by the scale factor of the
// window, or of the monitor it describes.
web::Error no_window(std::string_view label) {
  return web::make_error("window `" + std::string(label) + "` not found");
}
web::Error no_webview(std::string_view label) {
  return web::make_error("webview `" + std::string(label) + "` not found");
}

// Multiplies in 32 bits with no clamp, so a negative coordinate stays negative: x = -10 at scale 2
// gives -20.
std::int32_t physical(int logical, int scale) { return static_cast<std::int32_t>(logical) * scale; }
// A negative length is clamped to 0 and a scale below 1 to 1 before the unsigned multiply: 800 at
// scale 2 gives 1600, and -5 gives 0.
std::uint32_t physical_length(int logical, int scale) {
  return static_cast<std::uint32_t>(std::max(logical, 0)) *
         static_cast<std::uint32_t>(std::max(scale, 1));
}

// GTK's whole-number scale factor of the window widget, used for every window answer in this file.
int scale_of(const GtkWindowRecord& record) {
  return gtk_widget_get_scale_factor(GTK_WIDGET(record.window));
}

// The window's GDK window once it has been realised (null before it is first shown).
GdkWindow* gdk_window_of(const GtkWindowRecord& record) {
  return gtk_widget_get_window(GTK_WIDGET(record.window));
}

// Reads the live state from GDK once the window is realised. Before that it uses the last state
// that the window-state-event handler stored in the record.
GdkWindowState state_of(const GtkWindowRecord& record) {
  GdkWindow* gdk = gdk_window_of(record);
  return gdk != nullptr ? gdk_window_get_state(gdk) : record.state;
}

// Geometry and work area come in the monitor's logical pixels and are scaled by that monitor's own
// factor, not by any window's factor.
MonitorInfo monitor_info(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry{};
  GdkRectangle work_area{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  MonitorInfo info;
  // An absent or empty model leaves the name at its default.
  if (const char* model = gdk_monitor_get_model(monitor); model != nullptr && *model != '\0')
    info.name = model;
  info.position = {physical(geometry.x, scale), physical(geometry.y, scale)};
  info.size = {physical_length(geometry.width, scale), physical_length(geometry.height, scale)};
  info.work_area_position = {physical(work_area.x, scale), physical(work_area.y, scale)};
  info.work_area_size = {physical_length(work_area.width, scale),
                         physical_length(work_area.height, scale)};
  info.scale_factor = scale;
  return info;
}

// Whether the desktop's theme is a dark one: the application's preference for the dark variant,
// or a theme whose name marks it as dark.
bool desktop_prefers_dark() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return false;
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme_name, nullptr);
  // The name is copied before g_free and then lower-cased, so "Adwaita-Dark" also matches the
  // "-dark" suffix.
  std::string name = theme_name != nullptr ? theme_name : "";
  g_free(theme_name);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Either sign is enough on its own. A missing theme name gives an empty string, which matches
  // neither suffix.
  return prefer_dark != FALSE || name.ends_with("-dark") || name.ends_with(":dark");
}

}  // namespace

// A record whose window has been destroyed stays in windows_ but is left out of this list.
std::vector<std::string> GtkBackend::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& record : windows_) {
    if (record->window != nullptr) labels.push_back(record->window_label);
  }
  return labels;
}

web::Result<double> GtkBackend::window_scale_factor(std::string_view label) {
  const GtkWindowRecord* record = find_window(label);
  if (record == nullptr || record->window == nullptr) return no_window(label);
  return static_cast<double>(scale_of(*record));
}

web::Result<PhysicalPosition> GtkBackend::window_inner_position(std::string_view label) {
  const GtkWindowRecord* record = find_window(label);
  if (record == nullptr || record->window == nullptr) return no_window(label);
  int x = 0;
  int y = 0;
  // Once realised, this is the client area's origin in root coordinates. Before that, it is the
  // GtkWindow's own position.
  if (GdkWindow* gdk = gdk_window_of(*record)) {
    gdk_window_get_origin(gdk, &x, &y);
  } else {
    gtk_window_get_position(record->window, &x, &y);
  }
  const int scale = scale_of(*record);
  return PhysicalPosition{physical(x, scale), physical(y, scale)};
}

web::Result<PhysicalPosition> GtkBackend::window_outer_position(std::string_view label) {
  const GtkWindowRecord* record = find_window(label);
  if (record == nullptr || record->window == nullptr) return no_window(label);
  const int scale = scale_of(*record);
  // Frame extents include the decorations the window manager draws. Before realisation the outer
  // position falls back to the same GtkWindow position that the inner one uses.
  if (GdkWindow* gdk = gdk_window_of(*record)) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    return PhysicalPosition{physical(frame.x, scale), physical(frame.y, scale)};
  }
  int x = 0;
  int y = 0;
  gtk_window_get_position(record->window, &x, &y);
  return PhysicalPosition{physical(x, scale), physical(y, scale)};
}

web::Result<PhysicalSize> GtkBackend::window_inner_size(std::string_view label) {
  const GtkWindowRecord* record = find_window(label);
  if (record == nullptr || record->window == nullptr) return no_window(label);
  int width = 0;
  int height = 0;
  // The GDK window's width and height are the client area. Before realisation, gtk_window_get_size
  // gives the size GTK holds for the window.
  if (GdkWindow* gdk = gdk_window_of(*record)) {
    width = gdk_window_get_width(gdk);
    height = gdk_window_get_height(gdk);
  } else {
    gtk_window_get_size(record->window, &width, &height);
  }
  const int scale = scale_of(*record);
  return PhysicalSize{physical_length(width, scale), physical_length(height, scale)};
}

web::Result<PhysicalSize> GtkBackend::window_outer_size(std::string_view label) {
  const GtkWindowRecord* record = find_window(label);
  if (record == nullptr || record->window == nullptr) return no_window(label);
  GdkWindow* gdk = gdk_window_of(*record);
  // An unrealised window has no frame yet, so its outer size is answered as its inner size.
  if (gdk == nullptr) return window_inner_size(label);
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  const int scale = scale_of(*record);
  return PhysicalSize{physical_length(frame.width, scale), physical_length(frame.height, scale)};
}

web::Result<bool> GtkBackend::window_flag(std::string_view label, WindowFlag flag) {
  const GtkWindowRecord* record = find_window(label);
  if (record == nullptr || record->window == nullptr) return no_window(label);
  GtkWindow* window = record->window;
  // The state is fetched once, so the state flags below are all read from the same snapshot.
  const GdkWindowState state = state_of(*record);
  const WindowDefinition* definition = record->definition;
  switch (flag) {
    case WindowFlag::fullscreen:
      return (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    case WindowFlag::minimized:
      return (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    case WindowFlag::maximized:
      return (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    case WindowFlag::focused:
      return gtk_window_is_active(window) != FALSE;
    case WindowFlag::decorated:
      return gtk_window_get_decorated(window) != FALSE;
    case WindowFlag::resizable:
      return gtk_window_get_resizable(window) != FALSE;
    // GTK has no notion of these two: the definition says.
    case WindowFlag::maximizable:
      // A record with no definition counts as both maximizable and minimizable.
      return definition == nullptr || definition->maximizable;
    case WindowFlag::minimizable:
      return definition == nullptr || definition->minimizable;
    case WindowFlag::closable:
      return gtk_window_get_deletable(window) != FALSE;
    case WindowFlag::visible:
      return gtk_widget_get_visible(GTK_WIDGET(window)) != FALSE;
    case WindowFlag::enabled:
      return gtk_widget_get_sensitive(GTK_WIDGET(window)) != FALSE;
    // GTK can ask to keep a window above but not read it back: the window manager's state when
    // it reports one, else what the window was created with.
    case WindowFlag::always_on_top:
      // True when either source says so. A window created always-on-top keeps answering true even
      // when the reported state lacks the above bit.
      return (state & GDK_WINDOW_STATE_ABOVE) != 0 ||
             (definition != nullptr && definition->always_on_top);
  }
  // Reached only for a flag value outside the cases handled above.
  return web::make_error("unknown window flag");
}

web::Result<std::string> GtkBackend::window_title(std::string_view label) {
  const GtkWindowRecord* record = find_window(label);
  if (record == nullptr || record->window == nullptr) return no_window(label);
  const char* title = gtk_window_get_title(record->window);
  return std::string(title != nullptr ? title : "");
}

web::Result<WindowTheme> GtkBackend::window_theme(std::string_view label) {
  const GtkWindowRecord* record = find_window(label);
  if (record == nullptr || record->window == nullptr) return no_window(label);
  // A theme fixed by the definition wins. Otherwise the desktop's dark preference picks dark or
  // light.
  if (record->definition != nullptr && record->definition->theme) return *record->definition->theme;
  return desktop_prefers_dark() ? WindowTheme::dark : WindowTheme::light;
}

web::Result<std::optional<MonitorInfo>> GtkBackend::window_current_monitor(std::string_view label) {
  const GtkWindowRecord* record = find_window(label);
  if (record == nullptr || record->window == nullptr) return no_window(label);
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(record->window));
  GdkMonitor* monitor = nullptr;
  // A realised window is matched to the monitor it lies on. An unrealised one is matched by its
  // requested position, taken as a point in logical pixels.
  if (GdkWindow* gdk = gdk_window_of(*record)) {
    monitor = gdk_display_get_monitor_at_window(display, gdk);
  } else {
    int x = 0;
    int y = 0;
    gtk_window_get_position(record->window, &x, &y);
    monitor = gdk_display_get_monitor_at_point(display, x, y);
  }
  // No monitor at that point gives an empty optional, not an error.
  if (monitor == nullptr) return std::optional<MonitorInfo>();
  return std::optional<MonitorInfo>(monitor_info(monitor));
}

std::optional<MonitorInfo> GtkBackend::primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A screen whose outputs name no primary one (a virtual frame buffer, for one): the first.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return std::nullopt;
  return monitor_info(monitor);
}

std::vector<MonitorInfo> GtkBackend::available_monitors() {
  std::vector<MonitorInfo> monitors;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i))
      monitors.push_back(monitor_info(monitor));
  }
  return monitors;
}

std::optional<MonitorInfo> GtkBackend::monitor_from_point(double x, double y) {
  // The point is physical; each monitor's area is compared in its own physical pixels.
  for (const MonitorInfo& monitor : available_monitors()) {
    const double left = monitor.position.x;
    const double top = monitor.position.y;
    // The bounds are half-open, and the first monitor in display order that matches wins. For a
    // monitor at 0,0 of size 1920x1080, x = 1920 falls outside it and can only match a monitor to
    // its right.
    if (x >= left && y >= top && x < left + monitor.size.width && y < top + monitor.size.height)
      return monitor;
  }
  return std::nullopt;
}

web::Result<PhysicalPosition> GtkBackend::cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return web::make_error("no display");
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return web::make_error("the display has no pointer");
  int x = 0;
  int y = 0;
  // This gives root coordinates in logical pixels. They are converted with the scale of the
  // monitor under the pointer, or 1 when no monitor is there.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
  return PhysicalPosition{physical(x, scale), physical(y, scale)};
}

web::Result<void> GtkBackend::window_close(std::string_view label) {
  GtkWindowRecord* record = find_window(label);
  if (record == nullptr || record->window == nullptr) return no_window(label);
  // As if the user closed it: the window gets its delete event, then goes.
  gtk_window_close(record->window);
  return {};
}

web::Result<void> GtkBackend::window_minimize(std::string_view label) {
  GtkWindowRecord* record = find_window(label);
  if (record == nullptr || record->window == nullptr) return no_window(label);
  // This only asks the window manager; window_flag reports minimized once the state GDK reads back
  // carries the iconified bit.
  gtk_window_iconify(record->window);
  return {};
}

web::Result<void> GtkBackend::window_maximize(std::string_view label) {
  GtkWindowRecord* record = find_window(label);
  if (record == nullptr || record->window == nullptr) return no_window(label);
  gtk_window_maximize(record->window);
  return {};
}

web::Result<void> GtkBackend::window_toggle_maximize(std::string_view label) {
  GtkWindowRecord* record = find_window(label);
  if (record == nullptr || record->window == nullptr) return no_window(label);
  // As a title bar's double click does: only a window that may be maximised and resized.
  const bool maximizable = record->definition == nullptr || record->definition->maximizable;
  if (!maximizable || gtk_window_get_resizable(record->window) == FALSE) return {};
  // The maximized bit, read live or from the record, decides whether to unmaximize or maximize.
  if ((state_of(*record) & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
    gtk_window_unmaximize(record->window);
  } else {
    gtk_window_maximize(record->window);
  }
  return {};
}

web::Result<PhysicalPosition> GtkBackend::webview_position(std::string_view label) {
  const GtkWindowRecord* record = find_webview(label);
  if (record == nullptr || record->window == nullptr || record->webview == nullptr)
    return no_webview(label);
  int x = 0;
  int y = 0;
  // Inside the window's client area; (0, 0) until the web view has been laid out.
  if (gtk_widget_translate_coordinates(GTK_WIDGET(record->webview), GTK_WIDGET(record->window), 0,
                                       0, &x, &y) == FALSE) {
    x = 0;
    y = 0;
  }
  const int scale = scale_of(*record);
  return PhysicalPosition{physical(x, scale), physical(y, scale)};
}

web::Result<PhysicalSize> GtkBackend::webview_size(std::string_view label) {
  const GtkWindowRecord* record = find_webview(label);
  if (record == nullptr || record->window == nullptr || record->webview == nullptr)
    return no_webview(label);
  const int scale = scale_of(*record);
  // The web view's allocated area in logical pixels, scaled by the window's factor. It covers the
  // web view alone, not the whole layout box it is packed into.
  return PhysicalSize{
      physical_length(gtk_widget_get_allocated_width(GTK_WIDGET(record->webview)), scale),
      physical_length(gtk_widget_get_allocated_height(GTK_WIDGET(record->webview)), scale)};
}

}  // namespace vex::app
