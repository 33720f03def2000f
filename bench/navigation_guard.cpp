// The navigation guard: time per call of is_navigation_allowed for an exact host, a host under a
// domain suffix and a refused host, and heap allocations per call (this program counts every
// operator new; the guard should make none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "context/hosts.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/web/url.hpp"
#include "src/lib.hpp"

namespace {

// Counts every allocation that goes through the replaced operator new forms below. Relaxed order
// is enough because the total is only read and subtracted; no other memory is ordered by it.
std::atomic<std::size_t> allocations{0};

// Shared body of the throwing forms. It counts before allocating, so a failed attempt still
// counts. A zero size becomes 1, so each success returns a distinct non-null pointer. Alignments
// up to max_align_t use malloc, which already meets them; larger ones use posix_memalign, and its
// nonzero result is turned into null.
void* counted_allocation(std::size_t size, std::size_t alignment) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (size == 0) size = 1;
  void* memory = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    memory = std::malloc(size);
  } else if (::posix_memalign(&memory, alignment, size) != 0) {
    memory = nullptr;
  }
  // These forms must not return null, so a failure is passed to vex::rt::alloc_failed with the
  // size instead.
  if (memory == nullptr) vex::rt::alloc_failed(size);
  return memory;
}

// The address is parsed once, outside the loop, so neither the parse nor its allocations are
// counted. An address that does not parse skips the case.
void guard_case(benchmark::State& state, const std::string& address) {
  auto url = vex::web::parse_url(address);
  if (!url) {
    state.SkipWithError("the address does not parse");
    return;
  }
  const vex::app::Webview webview{"main", "main"};
  // Asked once before counting starts, so allocations made by a first call are not charged to the
  // loop. The answer is reported as the allowed counter.
  const bool expected = vex::shell::is_navigation_allowed(webview, *url);
  const std::size_t before = allocations.load(std::memory_order_relaxed);
  for (auto _ : state) {
    // Passing the URL's address makes the optimiser assume the URL may change, so the guard call
    // cannot be hoisted out of the loop.
    benchmark::DoNotOptimize(&*url);
    bool allowed = vex::shell::is_navigation_allowed(webview, *url);
    benchmark::DoNotOptimize(allowed);
  }
  // The loop's allocations divided by its iterations. For example, 0 allocations over 1,000,000
  // iterations reports 0 per call.
  const std::size_t made = allocations.load(std::memory_order_relaxed) - before;
  state.counters["allowed"] = expected ? 1 : 0;
  // A plain Counter with no flags prints the per-call average as given, not as a rate.
  state.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
}

void BM_guard_exact_host(benchmark::State& state) {
  guard_case(state, "https://www.googletagmanager.com/gtm.js?id=GTM-XXXX");
}
void BM_guard_hosted_host(benchmark::State& state) {
  guard_case(state, std::string(vex::context::hosted_url));
}
void BM_guard_suffix_host(benchmark::State& state) {
  guard_case(state, "https://kvxlrqhzpwmtdnoaebcy.supabase.co/auth/v1/authorize");
}
void BM_guard_refused_host(benchmark::State& state) {
  guard_case(state, "https://tracker.example.org/pixel");
}

BENCHMARK(BM_guard_exact_host);
BENCHMARK(BM_guard_hosted_host);
BENCHMARK(BM_guard_suffix_host);
BENCHMARK(BM_guard_refused_host);

}  // namespace

// Every replaceable form, so the run time's own replacement is not linked in beside these.
void* operator new(std::size_t size) { return counted_allocation(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) {
  return counted_allocation(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return counted_allocation(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return counted_allocation(size, static_cast<std::size_t>(alignment));
}
// The nothrow forms also count, but on failure they return null instead of calling alloc_failed.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  void* memory = nullptr;
  // When posix_memalign fails, null is returned and memory is left unused.
  return ::posix_memalign(&memory, static_cast<std::size_t>(alignment), size == 0 ? 1 : size) == 0
             ? memory
             : nullptr;
}
// Forwards to the aligned nothrow single form, which does the counting, so each call is counted
// once.
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return ::operator new(size, alignment, std::nothrow);
}
// Every delete form ends in std::free, which releases blocks from both malloc and posix_memalign.
// The size and alignment arguments are not needed for that.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
