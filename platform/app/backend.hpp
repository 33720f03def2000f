// The windowing backend behind the framework: GTK 3 + WebKitGTK for the real program, an
// in-process one without a display for tests. The framework owns this interface; a backend
// library implements it, and whoever runs the application (the program's entry point, a test, a
// benchmark) chooses one and hands it over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/application_context.hpp"
#include "platform/app/json.hpp"
#include "platform/app/window_definition.hpp"
#include "platform/web/result.hpp"

namespace vex::app {

struct MenuSpec;  // menu_model.hpp

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct MonitorInfo {
  std::optional<std::string> name;
  PhysicalPosition position;
  PhysicalSize size;
  PhysicalPosition work_area_position;
  PhysicalSize work_area_size;
  double scale_factor = 1.0;
};

enum class WindowFlag : std::uint8_t {
  fullscreen,
  minimized,
  maximized,
  focused,
  decorated,
  resizable,
  maximizable,
  minimizable,
  closable,
  visible,
  enabled,
  always_on_top
};

// The answer to a bridge call as the page receives it: the JSON text of the value, or an error
// text. The host serialises the value on the thread that produced it (a task thread for
// asynchronous commands), so the backend only hands finished text to the page.
using BridgeReply = std::function<void(web::Result<std::string> answer)>;

// What the framework asks of a new window and its one web view.
struct WebviewCreateRequest {
  std::string window_label;
  std::string webview_label;
  const WindowDefinition* definition = nullptr;
  std::string url;  // the resolved start address
  std::optional<IconImage> icon;
  // Run at the start of every page, top frame only, in this order, after the bridge's own.
  std::vector<PageScript> init_scripts;
  std::filesystem::path data_directory;  // the web view's profile
  std::filesystem::path cache_directory;
};

// The framework's side, called by the backend on the main thread.
class BackendHost {
 public:
  virtual ~BackendHost() = default;
  // A top-level navigation of a web view is about to start; false cancels it.
  virtual bool on_navigation(std::string_view webview_label, std::string_view url) = 0;
  // A bridge call from the top document of a web view. `page_url` is the address of the document
  // that made the call, as the backend knows it from the engine (never anything the page's call
  // says); the backend passes only calls of the document the web view shows. `reply` may be called
  // on any thread, once.
  virtual void on_bridge_message(std::string_view webview_label, std::string_view page_url,
                                 std::string_view message, BridgeReply reply) = 0;
  // A window was closed and destroyed.
  virtual void on_window_destroyed(std::string_view window_label) = 0;
  // The engine committed a new document in the top frame of a web view (a load, a reload, or a
  // navigation to another page; not a same-document navigation): the old page and everything it
  // registered (its event listeners) are gone.
  virtual void on_page_committed(std::string_view webview_label, std::string_view url) {
    static_cast<void>(webview_label);
    static_cast<void>(url);
  }
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Runtime and loop.
  virtual web::Result<void> create_window_runtime(BackendHost& host) = 0;
  // Runs the loop on the calling (main) thread; `on_ready` runs once, as its first event. Returns
  // the loop's exit code once the loop ends.
  virtual int run_event_loop(std::function<void()> on_ready) = 0;
  virtual void exit_event_loop(int code) = 0;                        // any thread
  virtual void post_to_main_thread(std::function<void()> task) = 0;  // any thread
  [[nodiscard]] virtual bool is_main_thread() const = 0;

  // Windows and web views (main thread).
  virtual web::Result<void> create_window(const WebviewCreateRequest& request) = 0;
  virtual void evaluate_script(std::string_view webview_label,
                               std::string script) = 0;  // any thread

  // The operating system's default handler for a URI (no shell, no command line).
  virtual web::Result<void> open_with_default_handler(std::string_view uri) = 0;

  // Window queries and actions (main thread). Unknown labels are errors.
  [[nodiscard]] virtual std::vector<std::string> window_labels() const = 0;
  virtual web::Result<double> window_scale_factor(std::string_view label) = 0;
  virtual web::Result<PhysicalPosition> window_inner_position(std::string_view label) = 0;
  virtual web::Result<PhysicalPosition> window_outer_position(std::string_view label) = 0;
  virtual web::Result<PhysicalSize> window_inner_size(std::string_view label) = 0;
  virtual web::Result<PhysicalSize> window_outer_size(std::string_view label) = 0;
  virtual web::Result<bool> window_flag(std::string_view label, WindowFlag flag) = 0;
  virtual web::Result<std::string> window_title(std::string_view label) = 0;
  virtual web::Result<WindowTheme> window_theme(std::string_view label) = 0;
  virtual web::Result<std::optional<MonitorInfo>> window_current_monitor(
      std::string_view label) = 0;
  virtual std::optional<MonitorInfo> primary_monitor() = 0;
  virtual std::vector<MonitorInfo> available_monitors() = 0;
  virtual std::optional<MonitorInfo> monitor_from_point(double x, double y) = 0;
  virtual web::Result<PhysicalPosition> cursor_position() = 0;
  virtual web::Result<void> window_close(std::string_view label) = 0;
  virtual web::Result<void> window_minimize(std::string_view label) = 0;
  virtual web::Result<void> window_maximize(std::string_view label) = 0;
  virtual web::Result<void> window_toggle_maximize(std::string_view label) = 0;

  // Web views (main thread).
  virtual web::Result<PhysicalPosition> webview_position(std::string_view label) = 0;
  virtual web::Result<PhysicalSize> webview_size(std::string_view label) = 0;

  // Menus (main thread). `on_activate` receives the id of the item the user chose.
  virtual web::Result<void> popup_menu(std::string_view window_label, const MenuSpec& menu,
                                       std::optional<PhysicalPosition> at,
                                       std::function<void(std::string item_id)> on_activate) = 0;
  // Sets (or, with null, removes) the menu bar of a window.
  virtual web::Result<void> set_window_menu(
      std::string_view window_label, const MenuSpec* menu,
      std::function<void(std::string item_id)> on_activate) = 0;
};

// Makes the backend an application runs on; the program's entry point hands one to the shell.
using BackendFactory = std::unique_ptr<Backend> (*)();

}  // namespace vex::app
