// The application: its builder, the running application's handle, and building and running it.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/app/application_context.hpp"
#include "platform/app/backend.hpp"
#include "platform/app/plugin.hpp"
#include "platform/web/result.hpp"

namespace vex::app {

class AppState;  // app_state.hpp, private to the platform
class App;
class App;

class AppBuilder {
 private:
  friend AppBuilder new_app_builder();
  friend void add_plugin(AppBuilder& builder, Plugin plugin);
  friend void set_setup_hook(AppBuilder& builder, SetupHook hook);
  friend class AppState;
  friend web::Result<App> build_app(AppBuilder builder, ApplicationContext context,
                                    std::unique_ptr<Backend> backend);
  std::vector<Plugin> plugins_;
  SetupHook setup_hook_;

 public:
  [[nodiscard]] const std::vector<Plugin>& plugins() const noexcept { return plugins_; }
};

// A builder with an empty plugin list and a set-up hook that does nothing.
AppBuilder new_app_builder();
// Removes every plugin of the same name, then appends the plugin at the end.
void add_plugin(AppBuilder& builder, Plugin plugin);
void set_setup_hook(AppBuilder& builder, SetupHook hook);

// A handle to the running application; copies share the application's parts.
class App {
 public:
  explicit App(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

  [[nodiscard]] const ApplicationContext& context() const;
  [[nodiscard]] Backend& backend() const;
  [[nodiscard]] AppState& state() const { return *state_; }

  // The plugin names in list order.
  [[nodiscard]] std::vector<std::string> plugin_names() const;
  // The web views the application manages.
  [[nodiscard]] std::vector<Webview> webviews() const;
  [[nodiscard]] std::optional<Webview> find_webview(std::string_view label) const;

  // State kept by the application for the plugins, one value per type (created on first use).
  template <class T>
  T& managed() const {
    return *std::static_pointer_cast<T>(
        managed_slot(typeid(T), []() -> std::shared_ptr<void> { return std::make_shared<T>(); }));
  }

  // Runs `task` on one of the application's task threads.
  void spawn_task(std::function<void()> task) const;
  // Runs `fn` on the main thread and waits for its result; runs it at once on the main thread.
  template <class F>
  auto run_on_main_thread(F&& fn) const -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (backend().is_main_thread()) return fn();
    std::packaged_task<R()> task(std::forward<F>(fn));
    auto future = task.get_future();
    auto shared = std::make_shared<std::packaged_task<R()>>(std::move(task));
    backend().post_to_main_thread([shared] { (*shared)(); });
    return future.get();
  }

 private:
  [[nodiscard]] std::shared_ptr<void> managed_slot(std::type_index type,
                                                   std::shared_ptr<void> (*make)()) const;
  std::shared_ptr<AppState> state_;
};

// A new handle that shares the application's parts.
App clone_app_handle(const App& app);

// Builds the application on the main thread: the application manager from the context and the
// plugin list, the window runtime, the core plugins behind the builder's, the channel plugin, then
// the builder's plugins' set-ups in list order. The first error stops it.
web::Result<App> build_app(AppBuilder builder, ApplicationContext context,
                           std::unique_ptr<Backend> backend);

// On the loop's first event: creates the configured windows with their web views and starts their
// first navigation, runs the asset store's set-up, then calls the set-up hook once.
web::Result<void> run_setup_on_ready(App& app);

// Runs the event loop with run_setup_on_ready as its first event. Gives the loop's exit code, or
// the error that made the set-up on Ready fail (the loop is then ended and cleaned up).
web::Result<int> run_event_loop(App& app);

// Releases what the application holds (plugins, managed state, listeners) and joins its task
// threads. The program never calls it (everything lives until the process ends); tests do.
void shutdown_app(App& app);

// build_app on `backend`, then run_event_loop; the process ends with the loop's exit code, or with
// exit code 101 when the set-up on Ready fails or a fatal error leaves the loop. Comes back only
// when build_app fails, with its error.
web::Error run_app(AppBuilder builder, ApplicationContext context,
                   std::unique_ptr<Backend> backend);

// Asks every plugin's navigation hook, in list order, about a top-level navigation of a web view.
// A web view the application does not manage is allowed without asking; for a managed one, a URL
// that does not parse is refused without asking.
bool dispatch_navigation(const App& app, std::string_view webview_label, std::string_view url_text);

// The key of the bridge's own command that fetches a page channel's data; it is never refused.
inline constexpr std::string_view channel_fetch_command = "plugin:vexlora-channel|fetch";

// For a pinned runtime, sets WEBVIEW2_BROWSER_EXECUTABLE_FOLDER to the executable's folder joined
// with the runtime's path; does nothing for every other install mode.
void set_webview_runtime_folder(const ShellConfiguration& configuration);

}  // namespace vex::app
