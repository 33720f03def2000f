// URL Pattern matching as the command allow-list uses it: an origin pattern "https://host/*"
// against the page address of a call, one that matches and one that does not. Compiling such a
// pattern (done 744 times while the context is built) and a pattern that needs a regular
// expression are measured beside them for comparison.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string_view>

#include "platform/web/url_pattern.hpp"

namespace {

using vex::web::parse_url;
using vex::web::Url;
using vex::web::UrlPattern;

constexpr std::string_view origin_pattern = "https://fonts.googleapis.com/*";
constexpr std::string_view matching_url =
    "https://fonts.googleapis.com/css2?family=Inter:wght@400;700&display=swap";
constexpr std::string_view other_url =
    "https://fonts.gstatic.com/s/inter/v12/"
    "UcCO3FwrK3iLTeHuS_fvQtMwCp50KnMw2boKoduKmMEVuLyfAZ9hiA.woff2";

UrlPattern must_parse(std::string_view text) {
  auto pattern = UrlPattern::parse(text);
  if (!pattern) std::abort();
  return std::move(*pattern);
}

Url must_parse_url(std::string_view text) {
  auto url = parse_url(text);
  if (!url) std::abort();
  return std::move(*url);
}

void BM_OriginPatternTest_Matching(benchmark::State& state) {
  const UrlPattern pattern = must_parse(origin_pattern);
  const Url url = must_parse_url(matching_url);
  for (auto _ : state) benchmark::DoNotOptimize(pattern.test(url));
}
BENCHMARK(BM_OriginPatternTest_Matching);

void BM_OriginPatternTest_NotMatching(benchmark::State& state) {
  const UrlPattern pattern = must_parse(origin_pattern);
  const Url url = must_parse_url(other_url);
  for (auto _ : state) benchmark::DoNotOptimize(pattern.test(url));
}
BENCHMARK(BM_OriginPatternTest_NotMatching);

void BM_OriginPatternExec_Matching(benchmark::State& state) {
  const UrlPattern pattern = must_parse(origin_pattern);
  const Url url = must_parse_url(matching_url);
  for (auto _ : state) benchmark::DoNotOptimize(pattern.exec(url));
}
BENCHMARK(BM_OriginPatternExec_Matching);

// The page address arrives as text: parse it, then match.
void BM_OriginPatternTestString_Matching(benchmark::State& state) {
  const UrlPattern pattern = must_parse(origin_pattern);
  for (auto _ : state) benchmark::DoNotOptimize(pattern.test(matching_url));
}
BENCHMARK(BM_OriginPatternTestString_Matching);

void BM_OriginPatternCompile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(UrlPattern::parse(origin_pattern));
}
BENCHMARK(BM_OriginPatternCompile);

// For comparison: components that need the regular expression engine.
void BM_RegexpPatternTest_Matching(benchmark::State& state) {
  const UrlPattern pattern = must_parse("https://:sub.googleapis.com/:file(css\\d?)");
  const Url url = must_parse_url(matching_url);
  for (auto _ : state) benchmark::DoNotOptimize(pattern.test(url));
}
BENCHMARK(BM_RegexpPatternTest_Matching);

void BM_RegexpPatternTest_NotMatching(benchmark::State& state) {
  const UrlPattern pattern = must_parse("https://:sub.googleapis.com/:file(css\\d?)");
  const Url url = must_parse_url(other_url);
  for (auto _ : state) benchmark::DoNotOptimize(pattern.test(url));
}
BENCHMARK(BM_RegexpPatternTest_NotMatching);

}  // namespace
