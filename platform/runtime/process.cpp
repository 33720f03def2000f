// Start of the run time, the process's arguments, standard error and the end of the process.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>

#include "platform/runtime/runtime.hpp"
#include "platform/runtime/thread_registry.hpp"

namespace vex::rt {

namespace {

// Written once, by start_runtime_and_call_main on the main thread, before any other thread exists.
std::intptr_t recorded_argc = -1;
char** recorded_argv = nullptr;

}  // namespace

int start_runtime_and_call_main(MainFunction main_fn, std::intptr_t argc, char** argv) {
  recorded_argc = argc;
  recorded_argv = argv;
  detail::set_current_thread_name("main");
  detail::install_main_thread_overflow_report();
  try {
    main_fn();
    return 0;
  } catch (const FatalError&) {
    // Already reported where it was raised.
    return fatal_exit_code;
  } catch (const abi::__forced_unwind&) {
    throw;
  } catch (const std::exception& error) {
    detail::report_uncaught_exception(error.what());
    return fatal_exit_code;
  } catch (...) {
    detail::report_uncaught_exception("an exception of unknown type");
    return fatal_exit_code;
  }
}

std::vector<std::string> process_arguments() {
  std::vector<std::string> arguments;
  if (recorded_argc >= 0 && recorded_argv != nullptr) {
    for (std::intptr_t i = 0; i < recorded_argc && recorded_argv[i] != nullptr; ++i) {
      arguments.emplace_back(recorded_argv[i]);
    }
    return arguments;
  }
  // Not started through the run time (a test binary): the kernel's copy, NUL-separated.
  std::string all;
  if (int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC); fd >= 0) {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
      if (got > 0) all.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
  }
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.emplace_back(all, start, end - start);
    start = end + 1;
  }
  return arguments;
}

void print_to_stderr(std::string_view text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

void exit_process(int code) { std::exit(code); }

}  // namespace vex::rt
