// The shell's application on the headless backend, built and set up as run does it, up to the
// point where the event loop would start.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include "platform/app/app.hpp"
#include "platform/backend/headless/headless_backend.hpp"
#include "src/lib.hpp"

namespace vex::shell::testing {

class ShellApp {
 public:
  // Builds the application from `builder` with the context built as run builds it (on its own
  // thread), then does what the loop's Ready does: the `main` window, then the set-up hook.
  void start(app::AppBuilder builder) {
    auto backend = std::make_unique<app::HeadlessBackend>();
    backend_ = backend.get();
    auto built =
        app::build_app(std::move(builder), create_application_context(), std::move(backend));
    ASSERT_TRUE(built.has_value()) << built.error().description;
    app_.emplace(std::move(*built));
    auto ready = app::run_setup_on_ready(*app_);
    ASSERT_TRUE(ready.has_value()) << ready.error().description;
  }

  ~ShellApp() {
    if (app_) app::shutdown_app(*app_);
  }

  [[nodiscard]] app::App& app() { return *app_; }
  [[nodiscard]] app::HeadlessBackend& backend() { return *backend_; }

 private:
  std::optional<app::App> app_;
  app::HeadlessBackend* backend_ = nullptr;
};

}  // namespace vex::shell::testing
