// The real backend: GTK 3 windows, each holding one WebKitGTK 4.1 web view, all sharing one web
// context whose data and cache folders are the ones the framework asks for.
//
// Files of this backend:
//   gtk_backend.cpp     runtime, event loop, main-thread hand-off, default-handler launch
//   gtk_window.cpp      create_window: the window from its definition, the web view, the icon
//   gtk_navigation.cpp  decide-policy, load-changed and create: top-level navigations, new-window
//                       requests and the committed page
//   gtk_web_process.cpp the server the web processes' module (web_process/) asks about requests
//   gtk_bridge.cpp      the bridge: private-world handler and carrier, page API, replies
//   gtk_window_ops.cpp  window and web-view queries and actions
//   gtk_menus.cpp       popup menus and window menu bars
//
// Everything here runs on the main thread (the thread that called create_window_runtime) unless
// a method says otherwise.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/app/backend.hpp"
#include "platform/backend/gtk/gtk_web_process.hpp"

namespace vex::app {

class GtkBackend;

// One window and its one web view.
struct GtkWindowRecord {
  GtkBackend* backend = nullptr;
  std::string window_label;
  std::string webview_label;
  // The definition the window was created from (kept by the application context for the life of
  // the process); the flags GTK has no notion of (maximizable, minimizable, closable) are read
  // here.
  const WindowDefinition* definition = nullptr;

  GtkWindow* window = nullptr;       // owned by GTK; null once destroyed
  GtkBox* layout = nullptr;          // vertical box: [menu bar], then the web view (expands)
  WebKitWebView* webview = nullptr;  // child of `layout`
  WebKitUserContentManager* content_manager = nullptr;  // this view's own (a reference is held)

  // The page address the engine last committed for the top frame of this view (load-changed
  // COMMITTED); the bridge refuses a call whose sender has another origin. Empty before the first
  // commit.
  std::string committed_uri;
  // The main frame committed a document the guard refuses (an about: page); undone when it
  // finishes.
  bool refused_document_shown = false;
  // The name of this view's private script world, where the bridge's handler and carrier live
  // (random per view; gtk_bridge.cpp).
  std::string script_world;

  // The window's state as GDK last reported it (window-state-event).
  GdkWindowState state = static_cast<GdkWindowState>(0);

  // Menu bar set by set_window_menu (null when none) and its activation callback.
  GtkWidget* menu_bar = nullptr;
  std::function<void(std::string item_id)> menu_activate;
};

class GtkBackend final : public Backend {
 public:
  GtkBackend();
  ~GtkBackend() override;
  GtkBackend(const GtkBackend&) = delete;
  GtkBackend& operator=(const GtkBackend&) = delete;

  // Runtime and loop (gtk_backend.cpp).
  web::Result<void> create_window_runtime(BackendHost& host) override;
  int run_event_loop(std::function<void()> on_ready) override;
  void exit_event_loop(int code) override;
  void post_to_main_thread(std::function<void()> task) override;
  [[nodiscard]] bool is_main_thread() const override;

  // Windows and web views (gtk_window.cpp, gtk_bridge.cpp).
  web::Result<void> create_window(const WebviewCreateRequest& request) override;
  void evaluate_script(std::string_view webview_label, std::string script) override;

  // gtk_backend.cpp
  web::Result<void> open_with_default_handler(std::string_view uri) override;

  // Window queries and actions (gtk_window_ops.cpp).
  [[nodiscard]] std::vector<std::string> window_labels() const override;
  web::Result<double> window_scale_factor(std::string_view label) override;
  web::Result<PhysicalPosition> window_inner_position(std::string_view label) override;
  web::Result<PhysicalPosition> window_outer_position(std::string_view label) override;
  web::Result<PhysicalSize> window_inner_size(std::string_view label) override;
  web::Result<PhysicalSize> window_outer_size(std::string_view label) override;
  web::Result<bool> window_flag(std::string_view label, WindowFlag flag) override;
  web::Result<std::string> window_title(std::string_view label) override;
  web::Result<WindowTheme> window_theme(std::string_view label) override;
  web::Result<std::optional<MonitorInfo>> window_current_monitor(std::string_view label) override;
  std::optional<MonitorInfo> primary_monitor() override;
  std::vector<MonitorInfo> available_monitors() override;
  std::optional<MonitorInfo> monitor_from_point(double x, double y) override;
  web::Result<PhysicalPosition> cursor_position() override;
  web::Result<void> window_close(std::string_view label) override;
  web::Result<void> window_minimize(std::string_view label) override;
  web::Result<void> window_maximize(std::string_view label) override;
  web::Result<void> window_toggle_maximize(std::string_view label) override;
  web::Result<PhysicalPosition> webview_position(std::string_view label) override;
  web::Result<PhysicalSize> webview_size(std::string_view label) override;

  // Menus (gtk_menus.cpp).
  web::Result<void> popup_menu(std::string_view window_label, const MenuSpec& menu,
                               std::optional<PhysicalPosition> at,
                               std::function<void(std::string item_id)> on_activate) override;
  web::Result<void> set_window_menu(std::string_view window_label, const MenuSpec* menu,
                                    std::function<void(std::string item_id)> on_activate) override;

  // Lookups for the files of this backend (main thread). Null when no live window has the label.
  [[nodiscard]] GtkWindowRecord* find_window(std::string_view window_label) const;
  [[nodiscard]] GtkWindowRecord* find_webview(std::string_view webview_label) const;
  // The live windows, in creation order.
  [[nodiscard]] const std::vector<std::unique_ptr<GtkWindowRecord>>& windows() const noexcept {
    return windows_;
  }

  [[nodiscard]] BackendHost& host() const noexcept { return *host_; }
  [[nodiscard]] WebKitWebContext* web_context() const noexcept { return web_context_; }
  // The link to the web processes' module; null when the module was not set up (not found).
  [[nodiscard]] const WebProcessLink* web_process_link() const noexcept {
    return web_process_link_.get();
  }

  // Called from the window's "destroy" handler: forgets the record, then tells the host.
  void forget_window(GtkWindowRecord* record);
  // Called when a fatal error reaches the top of a main-thread task: keeps the first one and ends
  // the loop; run_event_loop raises it again once the loop has returned.
  void end_loop_with_fatal_error(std::exception_ptr error);

 private:
  BackendHost* host_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;  // the only one; never WebKit's default context
  std::unique_ptr<WebProcessLink> web_process_link_;  // set up with web_context_
  std::filesystem::path profile_data_directory_;      // the folders web_context_ was made with
  std::filesystem::path profile_cache_directory_;
  std::thread::id main_thread_;
  std::atomic<bool> runtime_ready_{false};
  int exit_code_ = 0;
  std::exception_ptr fatal_error_;  // a fatal error that ended the loop, until raised again
  std::vector<std::unique_ptr<GtkWindowRecord>> windows_;
};

}  // namespace vex::app
