// Named threads with a chosen stack reservation, their top-level handler and joining them.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cxxabi.h>
#include <exception>

#include "platform/runtime/runtime.hpp"
#include "platform/runtime/thread_registry.hpp"

namespace vex::rt::detail {

namespace {

// Linux keeps at most 15 bytes of a thread's name (16 with the terminating NUL).
constexpr std::size_t max_os_thread_name = 15;

struct ThreadStart {
  std::string name;
  std::unique_ptr<ThreadMain> main;
};

// Runs the body, stopping a fatal error (already reported where it was raised) at the top of the
// thread and recording it as the outcome; any other exception is reported and recorded the same
// way.
void run_under_top_level_handler(ThreadMain& main) {
  try {
    main.run();
  } catch (const FatalError& fatal) {
    main.record_panic(fatal.message);
  } catch (const abi::__forced_unwind&) {
    throw;  // thread cancellation must pass
  } catch (const std::exception& error) {
    report_uncaught_exception(error.what());
    main.record_panic(error.what());
  } catch (...) {
    report_uncaught_exception("an exception of unknown type");
    main.record_panic("an exception of unknown type");
  }
}

extern "C" void* thread_entry(void* raw) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  const std::string os_name = start->name.substr(0, max_os_thread_name);
  ::pthread_setname_np(::pthread_self(), os_name.c_str());
  set_current_thread_name(start->name);
  {
    ThreadOverflowReport overflow_report;
    run_under_top_level_handler(*start->main);
  }
  // The outcome is stored; release the thread's share of it before the thread ends.
  start.reset();
  return nullptr;
}

}  // namespace

web::Result<pthread_t> start_native_thread(std::string name, std::size_t stack_size,
                                           std::unique_ptr<ThreadMain> main) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::size_t reserve = std::max<std::size_t>(stack_size, PTHREAD_STACK_MIN);
  reserve = (reserve + page - 1) / page * page;

  pthread_attr_t attributes;
  if (int code = ::pthread_attr_init(&attributes); code != 0)
    return web::make_error(os_error_text(code));
  if (int code = ::pthread_attr_setstacksize(&attributes, reserve); code != 0) {
    ::pthread_attr_destroy(&attributes);
    return web::make_error(os_error_text(code));
  }
  auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(name), std::move(main)});
  pthread_t thread{};
  int code = ::pthread_create(&thread, &attributes, thread_entry, start.get());
  ::pthread_attr_destroy(&attributes);
  if (code != 0) return web::make_error(os_error_text(code));  // the body is released unrun
  start.release();                                             // now the new thread's
  return thread;
}

void join_native_thread(pthread_t thread, std::source_location location) {
  if (int code = ::pthread_join(thread, nullptr); code != 0) {
    raise_fatal_error("failed to join thread", os_error_text(code), location);
  }
}

void detach_native_thread(pthread_t thread) noexcept { ::pthread_detach(thread); }

}  // namespace vex::rt::detail
