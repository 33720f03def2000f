// The host's share of a bridge round trip, without the web engine: a page message decoded, checked
// against the application's real command allow-list, routed to its command and answered, on the
// headless backend (straight into its host interface, without the headless test driver's
// polling). Compare with bridge_roundtrip.py, which times the whole trip in the real web
// view; the difference is the engine's message passing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "context/application_context_builder.hpp"
#include "platform/app/app.hpp"
#include "platform/app/app_state.hpp"
#include "platform/app/core_plugins.hpp"
#include "platform/backend/headless/headless_backend.hpp"

namespace {

using namespace vex;

struct RunningApp {
  app::HeadlessBackend* backend = nullptr;
  std::unique_ptr<app::App> app;

  RunningApp() {
    // The window's profile folders go to a folder of this run, not the user's.
    folder = std::filesystem::temp_directory_path() / ("vexlora-bench-" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    app::AppBuilder builder = app::new_app_builder();
    app::add_plugin(builder, app::create_shell_plugin());
    app::add_plugin(builder, std::move(*app::create_deep_link_plugin()));
    auto owned = std::make_unique<app::HeadlessBackend>();
    backend = owned.get();
    auto built = app::build_app(std::move(builder), context::build_application_context(context::EmbeddedAssets{}),
                                std::move(owned));
    if (!built) throw std::runtime_error(built.error().description);
    app = std::make_unique<app::App>(std::move(*built));
    if (auto ready = app::run_setup_on_ready(*app); !ready) throw std::runtime_error(ready.error().description);
  }
  ~RunningApp() {
    app::shutdown_app(*app);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
};

// Straight into the host as the backend hands a message over, with the page address the engine
// committed; the answer is awaited on this thread (main-thread commands answer before the call
// returns, task-thread commands from a task thread).
void round_trip(benchmark::State& state, const char* message) {
  RunningApp running;
  const std::string text = message;
  const std::string page = std::string(running.app->state().front_end_url->href());
  app::BackendHost& host = running.app->state().host();
  for (auto _ : state) {
    std::promise<web::Result<std::string>> answered;
    auto answer_future = answered.get_future();
    host.on_bridge_message("main", page, text, [&answered](web::Result<std::string> answer) {
      answered.set_value(std::move(answer));
    });
    auto answer = answer_future.get();
    benchmark::DoNotOptimize(answer);
    if (!answer) state.SkipWithError(answer.error().description.c_str());
  }
}

void BM_MainThreadCommand(benchmark::State& state) {
  round_trip(state, R"({"cmd":"plugin:app|version","args":{}})");
}
void BM_TaskThreadCommand(benchmark::State& state) {
  round_trip(state, R"({"cmd":"plugin:deep-link|get_current","args":{}})");
}
void BM_EmitToNoListener(benchmark::State& state) {
  round_trip(state, R"({"cmd":"plugin:event|emit","args":{"event":"bench","payload":[1,2,3]}})");
}

BENCHMARK(BM_MainThreadCommand);
BENCHMARK(BM_TaskThreadCommand);
BENCHMARK(BM_EmitToNoListener);

}  // namespace
