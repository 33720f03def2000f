// The host's share of a bridge round trip, without the web engine: a page message decoded, checked
// against the application's real command allow-list, routed to its command and answered, on the
// headless backend (straight into its host interface, without the headless test driver's
// polling). Compare with bridge_roundtrip.py, which times the whole trip in the real web
// view; the difference is the engine's message passing. Then hostile messages: how long the host
// takes to refuse them and how much memory it takes meanwhile.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "context/application_context_builder.hpp"
#include "platform/app/app.hpp"
#include "platform/app/app_state.hpp"
#include "platform/app/core_plugins.hpp"
#include "platform/app/resource_table.hpp"
#include "platform/backend/headless/headless_backend.hpp"

namespace {

using namespace vex;

struct RunningApp {
  app::HeadlessBackend* backend = nullptr;
  std::unique_ptr<app::App> app;

  RunningApp() {
    // The window's profile folders go to a folder of this run, not the user's.
    folder =
        std::filesystem::temp_directory_path() / ("vexlora-bench-" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    app::AppBuilder builder = app::new_app_builder();
    app::add_plugin(builder, app::create_shell_plugin());
    app::add_plugin(builder, std::move(*app::create_deep_link_plugin()));
    auto owned = std::make_unique<app::HeadlessBackend>();
    backend = owned.get();
    auto built = app::build_app(std::move(builder),
                                context::build_application_context(context::EmbeddedAssets{}),
                                std::move(owned));
    if (!built) throw std::runtime_error(built.error().description);
    app = std::make_unique<app::App>(std::move(*built));
    if (auto ready = app::run_setup_on_ready(*app); !ready)
      throw std::runtime_error(ready.error().description);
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

// ---- Hostile messages: the time to refuse them and the memory the host takes meanwhile ----------

// A field of /proc/self/status in bytes (VmRSS, VmHWM).
double status_bytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field) + 1)) * 1024;
  }
  return 0;
}

// Forgets the peak so far: VmHWM starts again from VmRSS.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

constexpr double mib = 1024.0 * 1024.0;

web::Result<std::string> answer_of(RunningApp& running, const std::string& text) {
  const std::string page = std::string(running.app->state().front_end_url->href());
  std::promise<web::Result<std::string>> answered;
  auto answer_future = answered.get_future();
  running.app->state().host().on_bridge_message(
      "main", page, text,
      [&answered](web::Result<std::string> answer) { answered.set_value(std::move(answer)); });
  return answer_future.get();
}

// Runs `text` through the host; counts the peak growth of the resident memory over the run.
void refusal(benchmark::State& state, const std::string& text) {
  RunningApp running;
  reset_peak();
  const double before = status_bytes("VmRSS");
  for (auto _ : state) {
    auto answer = answer_of(running, text);
    if (answer) state.SkipWithError("the message was accepted");
  }
  state.counters["peak_growth_MiB"] = (status_bytes("VmHWM") - before) / mib;
  state.counters["message_MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_Refuse200MBMessage(benchmark::State& state) {
  std::string text = R"({"cmd":"plugin:app|version","args":{"x":[0)";
  while (text.size() < 200'000'000) text += ",0";
  text += "]}}";
  refusal(state, text);
}

void BM_RefuseMillionDeepMessage(benchmark::State& state) {
  const std::size_t depth = 1'000'000;
  std::string text = R"({"cmd":"plugin:app|version","args":{"d":)";
  text.append(depth, '[');
  text.append(depth, ']');
  text += "}}";
  refusal(state, text);
}

std::string image_message(const char* file) {
  std::ifstream in(std::string(VEXLORA_TEST_DATA_DIR) + "/images/" + file, std::ios::binary);
  std::string text = R"({"cmd":"plugin:image|from_bytes","args":{"bytes":[)";
  char byte = 0;
  bool first = true;
  while (in.get(byte)) {
    if (!first) text += ',';
    first = false;
    text += std::to_string(static_cast<unsigned char>(byte));
  }
  return text + "]}}";
}

// The image attack: 260,983 bytes of PNG that are 16384 x 4096 pixels, then the largest image
// allowed five times (the budget takes three), its pixels asked for, everything closed again.
// Prints the resident memory at its peak and after, against the page's budget.
void BM_ImageAttack(benchmark::State& state) {
  RunningApp running;
  const std::string huge = image_message("zeros_16384x4096.png");
  const std::string largest = image_message("zeros_4096x4096.png");
  reset_peak();
  const double before = status_bytes("VmRSS");
  double held = 0;
  int accepted = 0;
  for (auto _ : state) {
    if (answer_of(running, huge)) state.SkipWithError("the huge image was accepted");
    std::vector<std::string> rids;
    for (int i = 0; i < 5; ++i) {
      if (auto rid = answer_of(running, largest)) rids.push_back(*rid);
    }
    accepted = static_cast<int>(rids.size());
    if (!rids.empty()) {
      static_cast<void>(
          answer_of(running, R"({"cmd":"plugin:image|rgba","args":{"rid":)" + rids[0] + "}}"));
    }
    held = status_bytes("VmRSS") - before;
    for (const auto& rid : rids) {
      static_cast<void>(
          answer_of(running, R"({"cmd":"plugin:resources|close","args":{"rid":)" + rid + "}}"));
    }
  }
  state.counters["images_held"] = accepted;
  state.counters["rss_growth_held_MiB"] = held / mib;
  state.counters["peak_growth_MiB"] = (status_bytes("VmHWM") - before) / mib;
  state.counters["budget_MiB"] = static_cast<double>(app::page_memory_budget) / mib;
}

BENCHMARK(BM_Refuse200MBMessage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseMillionDeepMessage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageAttack)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
