// The whole application-context build, as the context thread runs it once per start-up: the
// configuration with its two address parses, the catalogue, 744 URL-pattern parses and 868 glob
// compilations of the allow-list, and the authority.
#include <benchmark/benchmark.h>

#include "context/application_context_builder.hpp"
#include "context/command_allow_list.hpp"
#include "context/permission_catalogue.hpp"
#include "context/shell_configuration.hpp"
#include "platform/app/command_authority.hpp"

namespace {

void BM_BuildApplicationContext(benchmark::State& state) {
  for (auto _ : state) {
    vex::app::ApplicationContext context =
        vex::context::build_application_context(vex::context::EmbeddedAssets{});
    benchmark::DoNotOptimize(context);
  }
  state.SetLabel("whole record");
}
BENCHMARK(BM_BuildApplicationContext)->Unit(benchmark::kMicrosecond);

// Its parts, to see where the time goes.
void BM_BuildShellConfiguration(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vex::context::build_shell_configuration());
}
BENCHMARK(BM_BuildShellConfiguration)->Unit(benchmark::kMicrosecond);

void BM_BuildPermissionCatalogue(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vex::context::build_permission_catalogue());
}
BENCHMARK(BM_BuildPermissionCatalogue)->Unit(benchmark::kMicrosecond);

void BM_BuildCommandGrantTables(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vex::context::build_command_grant_tables());
  state.counters["entries"] = 868;
}
BENCHMARK(BM_BuildCommandGrantTables)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// One remote origin of the allow-list: the URL-pattern parse (and any widening) it costs.
void BM_ParseOriginPattern(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(vex::app::parse_origin_pattern("https://fonts.googleapis.com/*"));
}
BENCHMARK(BM_ParseOriginPattern)->Unit(benchmark::kMicrosecond);

void BM_CompileLabelGlob(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vex::app::compile_label_glob("main"));
}
BENCHMARK(BM_CompileLabelGlob);

}  // namespace
