// parse_url throughput: over every input of the web-platform-tests URL vectors, over a few
// typical URLs of this program (the hosted address, page links, a deep link, an IDN host), and over
// addresses of several mebibytes (the time per byte should stay flat as the length grows).
#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/web/url.hpp"

namespace {

struct Case {
  std::string input;
  std::optional<vex::web::Url> base;
};

const std::vector<Case>& wpt_cases() {
  static const std::vector<Case> cases = [] {
    std::vector<Case> out;
    std::ifstream in(std::string(VEXLORA_TEST_DATA_DIR) + "/wpt/urltestdata.json");
    for (const auto& test : nlohmann::json::parse(in)) {
      if (!test.is_object()) continue;
      Case c{test.at("input").get<std::string>(), std::nullopt};
      if (test.contains("base") && test.at("base").is_string()) {
        auto base = vex::web::parse_url(test.at("base").get<std::string>());
        if (!base) continue;
        c.base = std::move(*base);
      }
      out.push_back(std::move(c));
    }
    return out;
  }();
  return cases;
}

void BM_ParseWptInputs(benchmark::State& state) {
  const auto& cases = wpt_cases();
  std::size_t bytes = 0;
  for (const auto& c : cases) bytes += c.input.size();
  for (auto _ : state) {
    for (const auto& c : cases) {
      auto url = vex::web::parse_url(c.input, c.base ? &*c.base : nullptr);
      benchmark::DoNotOptimize(url);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cases.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["ns_per_url"] =
      benchmark::Counter(static_cast<double>(state.iterations() * cases.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseWptInputs);

const char* const typical[] = {
    "https://vexlora.com/app/",
    "https://vexlora.com/app/projects/42/settings?tab=members&sort=name#invite",
    "http://127.0.0.1:8642/app/index.html",
    "https://accounts.vexlora.com/oauth/"
    "authorize?client_id=desktop&redirect_uri=https%3A%2F%2Fvexlora.com%2Fapp%2F",
    "harrowmint://open/project/42?view=board",
    "mailto:support@vexlora.com",
};

void BM_ParseTypical(benchmark::State& state) {
  const char* input = typical[state.range(0)];
  for (auto _ : state) {
    auto url = vex::web::parse_url(input);
    benchmark::DoNotOptimize(url);
  }
  state.SetLabel(input);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseTypical)->DenseRange(0, std::size(typical) - 1);

void BM_ParseTypicalAll(benchmark::State& state) {
  for (auto _ : state) {
    for (const char* input : typical) {
      auto url = vex::web::parse_url(input);
      benchmark::DoNotOptimize(url);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * std::size(typical)));
  state.counters["ns_per_url"] =
      benchmark::Counter(static_cast<double>(state.iterations() * std::size(typical)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseTypicalAll);

// The navigation guard's question: parse a page address and take its host.
void BM_ParseAndTakeHost(benchmark::State& state) {
  for (auto _ : state) {
    auto url = vex::web::parse_url("https://docs.vexlora.com/guide/start#install");
    auto host = url ? vex::web::url_host(*url) : std::nullopt;
    benchmark::DoNotOptimize(host);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseAndTakeHost);

// An internationalised host goes through ICU's UTS #46.
void BM_ParseInternationalisedHost(benchmark::State& state) {
  for (auto _ : state) {
    auto url = vex::web::parse_url(
        "https://b\xC3\xBC"
        "cher.example/katalog?seite=2");
    benchmark::DoNotOptimize(url);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseInternationalisedHost);

// A relative reference against the hosted address.
void BM_ParseRelative(benchmark::State& state) {
  const auto base = vex::web::parse_url("https://vexlora.com/app/projects/42/");
  for (auto _ : state) {
    auto url = vex::web::parse_url("../43/board?view=list", &*base);
    benchmark::DoNotOptimize(url);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseRelative);

// Long addresses, as a page can make them: the filler in the query (copied as it is), in the path
// (one segment) and in the query again with bytes that are percent-encoded. Arguments: the filler's
// length in MiB and the shape. ns_per_byte should not grow with the length.
enum Shape : std::int64_t { query = 0, path = 1, encoded_query = 2 };

void BM_ParseLong(benchmark::State& state) {
  const std::size_t length = static_cast<std::size_t>(state.range(0)) << 20U;
  const auto shape = static_cast<Shape>(state.range(1));
  std::string input;
  switch (shape) {
    case query:
      input = "http://evil.example/x/?" + std::string(length, 'a');
      break;
    case path:
      input = "http://evil.example/" + std::string(length, 'a');
      break;
    case encoded_query:
      input = "http://evil.example/x/?" + std::string(length, ' ') + "x";
      break;
  }
  for (auto _ : state) {
    auto url = vex::web::parse_url(input);
    if (!url) state.SkipWithError(url.error().description.c_str());
    benchmark::DoNotOptimize(url);
  }
  state.SetLabel(shape == query ? "query" : shape == path ? "path" : "percent-encoded query");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["ns_per_byte"] =
      benchmark::Counter(static_cast<double>(state.iterations() * input.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseLong)
    ->ArgsProduct({{1, 2, 8, 32}, {query, path, encoded_query}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
