// The run time under the program: its start, named threads with a chosen stack size, fatal errors
// that unwind to the top of their thread, writing to standard error, ending the process, and the
// stop on a failed memory allocation.
//
// Fatal errors: `raise_fatal_error` reports on standard error and throws a `FatalError`, which
// unwinds to the top of the thread. There the run time stops it: on the main thread
// `start_runtime_and_call_main` gives exit code 101; on a thread of `spawn_named_thread` the fact
// is recorded as the thread's outcome, which `join_thread` hands to the thread that waits.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/web/result.hpp"

namespace vex::rt {

// ---- start and end of the process ------------------------------------------------------------

// Exit code of a process whose main function ended with a fatal error.
inline constexpr int fatal_exit_code = 101;
// Stack guaranteed to the stack-overflow report of a thread (its alternate signal stack).
inline constexpr std::size_t overflow_report_stack_size = 20480;

using MainFunction = void (*)();

// Names the calling thread "main" in the run time's registry (the operating system's name of the
// process is left alone), records the arguments, installs the stack-overflow report and calls
// `main_fn`. Gives 0 when `main_fn` returns, 101 when a fatal error leaves it.
int start_runtime_and_call_main(MainFunction main_fn, std::intptr_t argc, char** argv);

// The arguments given to start_runtime_and_call_main, the program's name first; before that (in
// tests) the process's own command line as the kernel keeps it.
std::vector<std::string> process_arguments();

// Writes `text` to standard error, unbuffered. Never fails: a write error is ignored.
void print_to_stderr(std::string_view text);

// Runs the at-exit clean-up and ends the process with `code`.
[[noreturn]] void exit_process(int code);

// The stop on a failed memory allocation: writes "memory allocation of <size> bytes failed" to
// standard error and aborts. Every throwing form of the global operator new ends here on failure.
[[noreturn]] void alloc_failed(std::size_t size) noexcept;

// ---- fatal errors ----------------------------------------------------------------------------

// The payload of a fatal error while it unwinds: the report's message line. Deliberately not a
// std::exception, so handlers for ordinary exceptions do not stop it on its way up.
struct FatalError {
  std::string message;
};

// Reports "thread '<name>' panicked at <file>:<line>:<column>:" and then "<message>: <error>" on
// standard error, then unwinds to the top of the calling thread.
[[noreturn]] void raise_fatal_error(
    std::string_view message, std::string_view error,
    std::source_location location = std::source_location::current());

// The calling thread's name in the run time's registry: "main", the name given to
// spawn_named_thread, or "<unnamed>" for a thread the run time did not start.
std::string_view current_thread_name() noexcept;

// ---- named threads -----------------------------------------------------------------------------

// How a thread ended, as the thread that joins it finds it: exactly one of its body's value or the
// fact that the body ended with a fatal error (with that error's message, for whoever wants it).
struct ThreadPanicked {
  std::string message;
};

template <class T>
class ThreadOutcome {
 public:
  explicit ThreadOutcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  explicit ThreadOutcome(ThreadPanicked panicked)
      : state_(std::in_place_index<1>, std::move(panicked)) {}

  [[nodiscard]] bool has_value() const noexcept { return state_.index() == 0; }
  [[nodiscard]] bool panicked() const noexcept { return state_.index() == 1; }
  T& value() & { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  [[nodiscard]] const ThreadPanicked& panic() const { return std::get<1>(state_); }

 private:
  std::variant<T, ThreadPanicked> state_;
};

namespace detail {

// What a new thread runs, type-erased; owned by the new thread from its start.
class ThreadMain {
 public:
  virtual ~ThreadMain() = default;
  virtual void run() = 0;  // may unwind with FatalError
  virtual void record_panic(std::string message) noexcept = 0;
};

// Starts a joinable thread with `stack_size` bytes of stack reserved. The new thread names itself
// (the first 15 bytes of `name` for the operating system), runs `main` under the top-level
// handler, records the outcome and releases `main` before it ends. On refusal `main` is released
// without having run and the error carries the operating system's description.
web::Result<pthread_t> start_native_thread(std::string name, std::size_t stack_size,
                                           std::unique_ptr<ThreadMain> main);
// Waits for the thread to end; a failing wait is a fatal error.
void join_native_thread(pthread_t thread, std::source_location location);
// Lets a never-joined thread release its resources when it ends.
void detach_native_thread(pthread_t thread) noexcept;

template <class T>
struct SharedOutcome {
  std::optional<ThreadOutcome<T>> outcome;
};

template <class T, class Body>
class TypedThreadMain final : public ThreadMain {
 public:
  TypedThreadMain(std::shared_ptr<SharedOutcome<T>> shared, Body body)
      : shared_(std::move(shared)), body_(std::move(body)) {}
  void run() override { shared_->outcome.emplace(std::move(body_)()); }
  void record_panic(std::string message) noexcept override {
    shared_->outcome.emplace(ThreadPanicked{std::move(message)});
  }

 private:
  std::shared_ptr<SharedOutcome<T>> shared_;
  Body body_;
};

}  // namespace detail

// A running thread that has not been joined yet. Move-only; dropping it without joining lets the
// thread run on detached.
template <class T>
class ThreadHandle {
 public:
  ThreadHandle(pthread_t thread, std::shared_ptr<detail::SharedOutcome<T>> shared)
      : thread_(thread), shared_(std::move(shared)) {}
  ThreadHandle(ThreadHandle&& other) noexcept
      : thread_(other.thread_), shared_(std::move(other.shared_)) {}
  ThreadHandle& operator=(ThreadHandle&&) = delete;
  ThreadHandle(const ThreadHandle&) = delete;
  ThreadHandle& operator=(const ThreadHandle&) = delete;
  ~ThreadHandle() {
    if (shared_) detail::detach_native_thread(thread_);
  }

 private:
  template <class U>
  friend ThreadOutcome<U> join_thread(ThreadHandle<U> handle, std::source_location location);
  pthread_t thread_;
  std::shared_ptr<detail::SharedOutcome<T>> shared_;  // null once joined or moved from
};

// Starts a thread named `name` (give a lower-case phrase of at most 15 bytes: the operating
// system shows no more) with `stack_size` bytes of stack reserved (not committed), running `body`,
// which the thread owns. Gives the handle, or the operating system's error.
template <class Body, class T = std::invoke_result_t<Body&&>>
// NOLINTNEXTLINE(performance-unnecessary-value-param): the name moves on to the thread
web::Result<ThreadHandle<T>> spawn_named_thread(std::string name, std::size_t stack_size,
                                                Body body) {
  static_assert(!std::is_void_v<T>, "a thread body gives a value");
  auto shared = std::make_shared<detail::SharedOutcome<T>>();
  auto main = std::make_unique<detail::TypedThreadMain<T, Body>>(shared, std::move(body));
  auto started = detail::start_native_thread(std::move(name), stack_size, std::move(main));
  if (!started) return std::move(started).error();
  return ThreadHandle<T>(*started, std::move(shared));
}

// Waits without a time limit for the thread to end and gives its outcome. A failing wait raises a
// fatal error on the calling thread.
template <class T>
ThreadOutcome<T> join_thread(ThreadHandle<T> handle,
                             std::source_location location = std::source_location::current()) {
  auto shared = std::move(handle.shared_);
  detail::join_native_thread(handle.thread_, location);
  // The thread stored its outcome before it ended; the join orders that store before this read.
  if (!shared->outcome)
    return ThreadOutcome<T>(ThreadPanicked{"the thread ended without an outcome"});
  return std::move(*shared->outcome);
}

}  // namespace vex::rt
