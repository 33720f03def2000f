// The stack-overflow report: a SIGSEGV/SIGBUS handler, running on an alternate signal stack, that
// recognises a fault in the guard area of a known thread stack, names the thread and aborts.
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "platform/runtime/runtime.hpp"
#include "platform/runtime/thread_registry.hpp"

namespace vex::rt::detail {

namespace {

// The calling thread's guard area; empty (low == high) when the thread's stack is not watched.
constinit thread_local std::uintptr_t guard_low = 0;
constinit thread_local std::uintptr_t guard_high = 0;

std::atomic<bool> handler_installed{false};

// How far below the main thread's stack a fault still counts as running off its end: the kernel
// keeps this gap (its default stack_guard_gap, 256 pages) free below a growing stack.
constexpr std::uintptr_t main_stack_guard_gap = 256U * 4096U;

std::size_t page_size() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

std::size_t round_up(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }

void write_text(std::string_view text) {
  // write(2) is async-signal-safe; a short or failed write leaves nothing better to do.
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

extern "C" void overflow_signal_handler(int signum, siginfo_t* info, void* /*context*/) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (guard_low < guard_high && address >= guard_low && address < guard_high) {
    write_text("thread '");
    write_text(current_thread_name());
    write_text("' has overflowed its stack\nfatal runtime error: stack overflow\n");
    std::abort();
  }
  // Any other fault: restore the default action and return, so the faulting instruction runs again
  // and ends the process exactly as it would have without this handler.
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  ::sigaction(signum, &action, nullptr);
}

// Installs the handler for both signals once per process, each only where no one else handles it.
void install_overflow_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    bool any = false;
    for (int signum : {SIGSEGV, SIGBUS}) {
      struct sigaction previous {};
      if (::sigaction(signum, nullptr, &previous) != 0) continue;
      if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      sigemptyset(&action.sa_mask);
      action.sa_sigaction = overflow_signal_handler;
      action.sa_flags = SA_SIGINFO | SA_ONSTACK;
      if (::sigaction(signum, &action, nullptr) == 0) any = true;
    }
    handler_installed.store(any, std::memory_order_release);
  });
}

// Maps an alternate signal stack of at least overflow_report_stack_size bytes, with an inaccessible
// page below it, and makes it the calling thread's. Gives the mapping, or null when the thread
// already has one or the mapping fails.
void* install_alternate_stack(std::size_t& mapping_size) {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) != 0) return nullptr;
  if ((current.ss_flags & SS_DISABLE) == 0) return nullptr;  // someone else gave it one

  const std::size_t page = page_size();
  const std::size_t usable = round_up(
      std::max<std::size_t>(overflow_report_stack_size, static_cast<std::size_t>(SIGSTKSZ)), page);
  mapping_size = page + usable;
  void* mapping = ::mmap(nullptr, mapping_size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  // The lowest page guards the signal stack itself.
  ::mprotect(mapping, page, PROT_NONE);
  stack_t alternate{};
  alternate.ss_sp = static_cast<char*>(mapping) + page;
  alternate.ss_size = usable;
  alternate.ss_flags = 0;
  if (::sigaltstack(&alternate, nullptr) != 0) {
    ::munmap(mapping, mapping_size);
    return nullptr;
  }
  return mapping;
}

// The lowest address of the calling thread's stack and the size of its guard, or false.
bool current_stack_low(std::uintptr_t& low, std::size_t& guard) {
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return false;
  void* address = nullptr;
  std::size_t size = 0;
  bool known = ::pthread_attr_getstack(&attributes, &address, &size) == 0;
  guard = 0;
  ::pthread_attr_getguardsize(&attributes, &guard);
  ::pthread_attr_destroy(&attributes);
  low = reinterpret_cast<std::uintptr_t>(address);
  return known && low != 0;
}

}  // namespace

void install_main_thread_overflow_report() {
  install_overflow_handler();
  if (!handler_installed.load(std::memory_order_acquire)) return;
  static std::once_flag once;
  std::call_once(once, [] {
    std::size_t mapping_size = 0;
    // The main thread's signal stack lives until the process ends.
    if (install_alternate_stack(mapping_size) == nullptr) return;
    std::uintptr_t low = 0;
    std::size_t guard = 0;
    if (!current_stack_low(low, guard)) return;
    // The main stack grows on demand down to its limit; a fault just below that limit, or in its
    // lowest page, is the stack running out.
    guard_low = low > main_stack_guard_gap ? low - main_stack_guard_gap : 0;
    guard_high = low + page_size();
  });
}

ThreadOverflowReport::ThreadOverflowReport() {
  install_overflow_handler();
  if (!handler_installed.load(std::memory_order_acquire)) return;
  mapping_ = install_alternate_stack(mapping_size_);
  std::uintptr_t low = 0;
  std::size_t guard = 0;
  if (!current_stack_low(low, guard)) return;
  // glibc has placed the guard pages both inside the reported stack (older releases) and below it
  // (newer ones): a fault within one guard size on either side of the low end counts.
  guard = std::max(guard, page_size());
  guard_low = low - guard;
  guard_high = low + guard;
}

ThreadOverflowReport::~ThreadOverflowReport() {
  guard_low = 0;
  guard_high = 0;
  if (mapping_ == nullptr) return;
  stack_t disable{};
  disable.ss_flags = SS_DISABLE;
  ::sigaltstack(&disable, nullptr);
  ::munmap(mapping_, mapping_size_);
}

}  // namespace vex::rt::detail
