// A running application on the headless backend for the tests of the core command families: one
// window "main" (from a definition the test may shape) whose page is the application's own
// content, with every command key of the app, image, menu, path, resources, webview and window
// families granted to it. The test thread is the application's main thread.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/app.hpp"
#include "platform/app/command_authority.hpp"
#include "platform/backend/headless/headless_backend.hpp"
#include "tests/app/local_grants.hpp"

namespace vex::app::commands_testing {

inline constexpr const char* front_end = "http://127.0.0.1:47998/app/";

// The private user folders every test of this binary runs with (commands_user_folders.cpp).
std::filesystem::path user_folders_root();

inline std::vector<std::string> granted_keys() {
  std::vector<std::string> keys;
  auto family = [&](const std::string& plugin, std::initializer_list<const char*> commands) {
    for (const char* command : commands) keys.push_back("plugin:" + plugin + "|" + command);
  };
  family("app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                 "version", "vexkit_version"});
  family("image", {"from_bytes", "from_path", "new", "rgba", "size"});
  family("menu", {"append",
                  "create_default",
                  "get",
                  "insert",
                  "is_checked",
                  "is_enabled",
                  "items",
                  "new",
                  "popup",
                  "prepend",
                  "remove",
                  "remove_at",
                  "set_accelerator",
                  "set_as_app_menu",
                  "set_as_help_menu_for_nsapp",
                  "set_as_window_menu",
                  "set_as_windows_menu_for_nsapp",
                  "set_checked",
                  "set_enabled",
                  "set_icon",
                  "set_text",
                  "text"});
  family("path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                  "resolve_directory"});
  family("resources", {"close"});
  family("webview",
         {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"});
  family("window", {"available_monitors",
                    "close",
                    "current_monitor",
                    "cursor_position",
                    "get_all_windows",
                    "inner_position",
                    "inner_size",
                    "internal_toggle_maximize",
                    "is_always_on_top",
                    "is_closable",
                    "is_decorated",
                    "is_enabled",
                    "is_focused",
                    "is_fullscreen",
                    "is_maximizable",
                    "is_maximized",
                    "is_minimizable",
                    "is_minimized",
                    "is_resizable",
                    "is_visible",
                    "maximize",
                    "minimize",
                    "monitor_from_point",
                    "outer_position",
                    "outer_size",
                    "primary_monitor",
                    "scale_factor",
                    "theme",
                    "title"});
  return keys;
}

using testing_support::authority_granting;

class CommandsApp {
 public:
  using Shape = std::function<void(WindowDefinition&, ShellConfiguration&)>;

  // `shape` may change the window definition and the configuration before the application starts.
  explicit CommandsApp(Shape shape = {})
      : CommandsApp(authority_granting(granted_keys()), std::move(shape)) {}

  // The same application with `authority` in place of the grants of granted_keys().
  CommandsApp(CommandAuthority authority, Shape shape) {
    ApplicationContext context;
    context.configuration.identifier = "com.vexlora.commands-tests";
    context.configuration.display_name = "Commands Test";
    context.configuration.version = "3.4.5";
    WindowDefinition main;
    main.title = "Commands Window";
    main.width = 1000;
    main.height = 700;
    main.center = true;
    if (shape) shape(main, context.configuration);
    context.configuration.app_section.windows.push_back(std::move(main));
    auto url = web::parse_url(front_end);
    EXPECT_TRUE(url.has_value());
    context.configuration.build_section.front_end_location = RemoteUrl{*url};
    context.command_authority = std::move(authority);

    auto backend = std::make_unique<HeadlessBackend>();
    backend_ = backend.get();
    auto built = build_app(new_app_builder(), std::move(context), std::move(backend));
    if (!built) {
      ADD_FAILURE() << built.error().description;
      return;
    }
    app_ = std::make_unique<App>(std::move(*built));
    auto ready = run_setup_on_ready(*app_);
    EXPECT_TRUE(ready.has_value()) << (ready ? "" : ready.error().description);
  }
  ~CommandsApp() {
    if (app_) shutdown_app(*app_);
  }
  CommandsApp(const CommandsApp&) = delete;
  CommandsApp& operator=(const CommandsApp&) = delete;

  [[nodiscard]] bool built() const { return app_ != nullptr; }
  App& app() { return *app_; }
  HeadlessBackend& backend() { return *backend_; }
  HeadlessWindow& window() { return *backend_->window("main"); }

  // A bridge call from the page of "main" to "plugin:<plugin>|<command>".
  web::Result<Json> call(std::string_view plugin, std::string_view command,
                         const Json& args = Json::object()) {
    return backend_->invoke("main", "plugin:" + std::string(plugin) + "|" + std::string(command),
                            args);
  }
  // The same, for a call that must succeed.
  Json value(std::string_view plugin, std::string_view command, const Json& args = Json::object()) {
    auto answer = call(plugin, command, args);
    EXPECT_TRUE(answer.has_value()) << plugin << "|" << command << " " << args.dump() << ": "
                                    << (answer ? "" : answer.error().description);
    return answer ? *answer : Json("<error>");
  }
  // The error text of a call that must fail.
  std::string error(std::string_view plugin, std::string_view command,
                    const Json& args = Json::object()) {
    auto answer = call(plugin, command, args);
    EXPECT_FALSE(answer.has_value()) << plugin << "|" << command << " " << args.dump()
                                     << " answered " << (answer ? answer->dump() : "");
    return answer ? std::string("<no error>") : answer.error().description;
  }

 private:
  HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<App> app_;
};

}  // namespace vex::app::commands_testing
