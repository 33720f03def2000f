// The run time's own record of the calling thread: its name and the stack-overflow report that
// watches its stack. Private to platform/runtime.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vex::rt::detail {

// Keeps `name` (at most its first 63 bytes) as the calling thread's name in the registry.
void set_current_thread_name(std::string_view name) noexcept;

// Installs, once per process, the SIGSEGV/SIGBUS handler that tells a stack overflow from any
// other fault, and watches the main thread's stack. Leaves a handler someone else installed alone.
void install_main_thread_overflow_report();

// Watches the calling (non-main) thread's stack for as long as the object lives: an alternate
// signal stack of its own, and the guard area around the low end of the thread's stack.
class ThreadOverflowReport {
 public:
  ThreadOverflowReport();
  ~ThreadOverflowReport();
  ThreadOverflowReport(const ThreadOverflowReport&) = delete;
  ThreadOverflowReport& operator=(const ThreadOverflowReport&) = delete;

 private:
  void* mapping_ = nullptr;
  std::size_t mapping_size_ = 0;
};

// "<text> (os error <code>)" for an errno value.
std::string os_error_text(int code);

// Reports an exception other than a fatal error that reached the top of a thread.
void report_uncaught_exception(std::string_view what);

}  // namespace vex::rt::detail
