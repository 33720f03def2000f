// A running application on the headless backend for the event, deep-link and shell tests: one
// window "main" whose page is the application's own content, and the given command keys granted to
// it. The test thread is the application's main thread.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/app.hpp"
#include "platform/app/command_authority.hpp"
#include "platform/backend/headless/headless_backend.hpp"
#include "tests/app/local_grants.hpp"

namespace vex::app::testing {

inline constexpr const char* test_front_end = "http://127.0.0.1:47999/app/";

struct TestAppOptions {
  std::vector<std::string> granted;  // command keys the page in "main" may call
  PluginSettings plugin_settings;
  std::vector<Plugin> plugins;  // the builder's own plugins
};

inline TestAppOptions granting(std::vector<std::string> keys) {
  TestAppOptions options;
  options.granted = std::move(keys);
  return options;
}

using testing_support::authority_granting;

class TestApp {
 public:
  explicit TestApp(TestAppOptions options = {}) {
    static int counter = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("vexlora-app-tests-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(folder_);

    ApplicationContext context;
    context.configuration.identifier = "com.vexlora.app-tests";
    WindowDefinition main;
    main.data_directory = folder_ / "profile";
    context.configuration.app_section.windows.push_back(std::move(main));
    auto front_end = web::parse_url(test_front_end);
    EXPECT_TRUE(front_end.has_value());
    context.configuration.build_section.front_end_location = RemoteUrl{*front_end};
    context.configuration.plugin_settings = std::move(options.plugin_settings);
    context.command_authority = authority_granting(options.granted);

    AppBuilder builder = new_app_builder();
    for (auto& plugin : options.plugins) add_plugin(builder, std::move(plugin));
    auto backend = std::make_unique<HeadlessBackend>();
    backend_ = backend.get();
    auto built = build_app(std::move(builder), std::move(context), std::move(backend));
    if (!built) {
      build_error_ = built.error().description;
      return;
    }
    app_ = std::make_unique<App>(std::move(*built));
    auto ready = run_setup_on_ready(*app_);
    EXPECT_TRUE(ready.has_value());
  }

  ~TestApp() {
    if (app_) shutdown_app(*app_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TestApp(const TestApp&) = delete;
  TestApp& operator=(const TestApp&) = delete;

  [[nodiscard]] bool built() const { return app_ != nullptr; }
  [[nodiscard]] const std::string& build_error() const { return build_error_; }
  App& app() { return *app_; }
  HeadlessBackend& backend() { return *backend_; }

  // A bridge call from the page of "main".
  web::Result<Json> invoke(std::string_view command, const Json& args = Json::object()) {
    return backend_->invoke("main", command, args);
  }

  // The scripts evaluated in the page of "main" since the last call, and forgets them.
  std::vector<std::string> take_scripts() {
    auto scripts = backend_->evaluated_scripts("main");
    backend_->clear_evaluated_scripts("main");
    return scripts;
  }

 private:
  std::filesystem::path folder_;
  HeadlessBackend* backend_ = nullptr;
  std::unique_ptr<App> app_;
  std::string build_error_;
};

}  // namespace vex::app::testing
