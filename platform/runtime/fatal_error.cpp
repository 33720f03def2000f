// Fatal errors: the report on standard error and the unwinding to the top of the thread.
#include <cstring>
#include <string>

#include "platform/runtime/runtime.hpp"
#include "platform/runtime/thread_registry.hpp"

namespace vex::rt {

namespace {

// The registry entry of the calling thread. A plain buffer, readable from a signal handler.
constexpr std::size_t max_thread_name = 63;
constinit thread_local char thread_name[max_thread_name + 1] = {};
constinit thread_local std::size_t thread_name_size = 0;

}  // namespace

namespace detail {

void set_current_thread_name(std::string_view name) noexcept {
  thread_name_size = name.size() < max_thread_name ? name.size() : max_thread_name;
  std::memcpy(thread_name, name.data(), thread_name_size);
  thread_name[thread_name_size] = '\0';
}

std::string os_error_text(int code) {
  char buffer[256];
  // The GNU strerror_r gives a pointer to the text, which may or may not be the buffer.
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

void report_uncaught_exception(std::string_view what) {
  std::string report = "thread '";
  report += current_thread_name();
  report += "' panicked:\nuncaught exception: ";
  report += what;
  report += '\n';
  print_to_stderr(report);
}

}  // namespace detail

std::string_view current_thread_name() noexcept {
  if (thread_name_size == 0) return "<unnamed>";
  return {thread_name, thread_name_size};
}

void raise_fatal_error(std::string_view message, std::string_view error,
                       std::source_location location) {
  std::string payload;
  payload.reserve(message.size() + 2 + error.size());
  payload.append(message).append(": ").append(error);

  std::string report = "thread '";
  report += current_thread_name();
  report += "' panicked at ";
  report += location.file_name();
  report += ':';
  report += std::to_string(location.line());
  report += ':';
  report += std::to_string(location.column());
  report += ":\n";
  report += payload;
  report += '\n';
  print_to_stderr(report);

  throw FatalError{std::move(payload)};
}

}  // namespace vex::rt
