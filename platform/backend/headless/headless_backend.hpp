// A backend without a display: windows and web views are records in memory, the event loop is a
// queue of tasks on the thread that created the runtime. Tests drive it as the engine would:
// navigations, bridge messages from a page, a user closing a window.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/backend.hpp"

namespace vex::app {

struct HeadlessWindow {
  std::string label;
  std::string title;
  std::string url;  // the committed page address
  WindowDefinition definition;
  std::optional<IconImage> icon;
  std::vector<PageScript> init_scripts;
  std::filesystem::path data_directory;
  PhysicalPosition position{0, 0};
  PhysicalSize inner_size{0, 0};
  PhysicalSize outer_size{0, 0};
  double scale_factor = 1.0;
  bool minimized = false;
  bool maximized = false;
  bool focused = true;
  bool visible = true;
  std::shared_ptr<const MenuSpec> menu;  // the menu bar (a copy of what set_window_menu was given)
  std::function<void(std::string)> menu_activate;  // its activation callback (tests choose items)
  std::vector<std::string> evaluated_scripts;
};

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend() = default;

  // --- test drivers (call on the main thread) ---
  // Asks the application about a top-level navigation; commits it when allowed.
  bool navigate(std::string_view webview_label, std::string_view url);
  // Sends a bridge message from the page of a web view (at its committed address, or at
  // `page_url` when given) and waits, running main-thread tasks, for the answer.
  web::Result<Json> call(std::string_view webview_label, std::string_view message,
                         std::optional<std::string_view> page_url = std::nullopt);
  web::Result<Json> invoke(std::string_view webview_label, std::string_view command,
                           const Json& args = Json::object(),
                           std::optional<std::string_view> page_url = std::nullopt);
  // Runs the main-thread tasks posted so far; true if it ran any.
  bool run_pending();
  // The user closes a window.
  void close_by_user(std::string_view window_label);
  // Scripts evaluated in a web view's page, in order.
  std::vector<std::string> evaluated_scripts(std::string_view webview_label) const;
  void clear_evaluated_scripts(std::string_view webview_label);
  std::vector<std::string> opened_uris() const;
  [[nodiscard]] bool has_window(std::string_view label) const;
  HeadlessWindow* window(std::string_view label);  // main thread only
  [[nodiscard]] std::optional<int> exit_code() const;

  // --- Backend ---
  web::Result<void> create_window_runtime(BackendHost& host) override;
  int run_event_loop(std::function<void()> on_ready) override;
  void exit_event_loop(int code) override;
  void post_to_main_thread(std::function<void()> task) override;
  [[nodiscard]] bool is_main_thread() const override;
  web::Result<void> create_window(const WebviewCreateRequest& request) override;
  void evaluate_script(std::string_view webview_label, std::string script) override;
  web::Result<void> open_with_default_handler(std::string_view uri) override;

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
  web::Result<void> popup_menu(std::string_view window_label, const MenuSpec& menu,
                               std::optional<PhysicalPosition> at,
                               std::function<void(std::string item_id)> on_activate) override;
  web::Result<void> set_window_menu(std::string_view window_label, const MenuSpec* menu,
                                    std::function<void(std::string item_id)> on_activate) override;

  // The simulated screen: one 1920 x 1080 monitor at scale 1.
  static constexpr PhysicalSize screen_size{1920, 1080};
  // The last menu popped up (a copy), the window and place it was shown at, and its activation
  // callback (tests choose an item through it).
  std::shared_ptr<const MenuSpec> last_popup;
  std::function<void(std::string)> last_popup_activate;
  std::string last_popup_window;
  std::optional<PhysicalPosition> last_popup_at;

 private:
  web::Result<HeadlessWindow*> find(std::string_view label);
  BackendHost* host_ = nullptr;
  std::thread::id main_thread_;
  mutable std::mutex lock_;  // guards tasks_, exit_code_, the windows' evaluated scripts, opened_
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::optional<int> exit_code_;
  std::map<std::string, HeadlessWindow, std::less<>> windows_;
  std::vector<std::string> opened_;
};

}  // namespace vex::app
