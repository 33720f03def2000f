// The run time's start and end: exit codes, the main thread's name, standard error, the stop on a
// failed allocation and the stack-overflow report. Each case runs in a child process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <new>
#include <string>

#include "platform/runtime/runtime.hpp"
#include "tests/runtime/test_support.hpp"

namespace vex::rt {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Fixture for the death tests, which each run one case in a child; RuntimeAllocation runs in this
// process and so uses a plain TEST.
class RuntimeProcess : public ::testing::Test {
 protected:
  // The child re-runs this binary, so it starts with a fresh main thread and no run-time state.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Hands the runtime a one-argument argv ending in a null pointer, as C's main gets it; the arrays
// are static so they outlive this call, and the returned exit code is what each test passes to
// std::exit.
int start(MainFunction main_fn) {
  static char program[] = "vexlora";
  static char* argv[] = {program, nullptr};
  return start_runtime_and_call_main(main_fn, 1, argv);
}

// A main that returns normally must make start give 0.
TEST_F(RuntimeProcess, NormalReturnGivesZero) {
  EXPECT_EXIT(std::exit(start([] {})), ::testing::ExitedWithCode(0), "");
}

// The registry names the first thread "main", while the operating system's name stays that of the
// test binary.
TEST_F(RuntimeProcess, MainThreadIsNamedMainInTheRegistryOnly) {
  EXPECT_EXIT(std::exit(start([] {
                print_to_stderr("registry=" + std::string(current_thread_name()) +
                                " os=" + testing::os_thread_name() + "\n");
              })),
              ::testing::ExitedWithCode(0), "registry=main os=runtime_tests");
}

// The regex is anchored at both ends, so the report must be exactly a header with this file, line
// and column, then the context and error joined by ": ".
TEST_F(RuntimeProcess, FatalErrorLeavingMainGives101WithItsReport) {
  EXPECT_EXIT(
      std::exit(start([] { raise_fatal_error("error while running VEXLORA", "no display"); })),
      ::testing::ExitedWithCode(101),
      "^thread 'main' panicked at [^\n]*process_test\\.cpp:[0-9]+:[0-9]+:\n"
      "error while running VEXLORA: no display\n$");
}

// Any other exception also gives 101, but its header has no source location and the message is
// prefixed with "uncaught exception: ".
TEST_F(RuntimeProcess, OtherExceptionLeavingMainGives101) {
  EXPECT_EXIT(std::exit(start([] { throw std::logic_error("broken"); })),
              ::testing::ExitedWithCode(101),
              "thread 'main' panicked:\nuncaught exception: broken");
}

// exit_process must still run std::atexit handlers; their output proves they ran before the exit
// with 101.
TEST_F(RuntimeProcess, ExitProcessRunsTheAtExitCleanUp) {
  EXPECT_EXIT(
      {
        std::atexit([] { print_to_stderr("clean-up ran\n"); });
        exit_process(101);
      },
      ::testing::ExitedWithCode(101), "clean-up ran");
}

// at(0) would throw on an empty list, which would show as exit code 101 instead of 0.
TEST_F(RuntimeProcess, ArgumentsAreThoseGivenAtTheStart) {
  EXPECT_EXIT(std::exit(start([] {
                auto arguments = process_arguments();
                print_to_stderr(std::to_string(arguments.size()) + ":" + arguments.at(0) + "\n");
              })),
              ::testing::ExitedWithCode(0), "1:vexlora");
}

// A failed allocation is no fatal error: the process aborts with the size, not with exit code 101.
TEST_F(RuntimeProcess, FailedAllocationStopsTheProcessWithItsSize) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator reports an impossible allocation itself";
#endif
  // 2 to the 62 is 4611686018427387904 bytes, more than any address space; volatile keeps the
  // allocation from being dropped.
  constexpr std::size_t huge = std::size_t{1} << 62U;
  EXPECT_EXIT(
      {
        void* volatile memory = ::operator new(huge);
        static_cast<void>(memory);
      },
      ::testing::KilledBySignal(SIGABRT),
      "^memory allocation of 4611686018427387904 bytes failed\n$");
  // The array form reports the full requested size, huge plus 5, that is 4611686018427387909.
  EXPECT_EXIT(
      {
        auto* volatile array = new char[huge + 5];
        static_cast<void>(array);
      },
      ::testing::KilledBySignal(SIGABRT), "memory allocation of 4611686018427387909 bytes failed");
  // The same inside a running program: the fatal-error path and its exit code 101 are not taken.
  EXPECT_EXIT(std::exit(start([] {
                // Inside start the report must not contain "panicked", so the abort comes before
                // any fatal-error report.
                void* volatile memory = ::operator new (std::size_t{1} << 62U);
                static_cast<void>(memory);
              })),
              ::testing::KilledBySignal(SIGABRT), Not(HasSubstr("panicked")));
}

// Only throwing new aborts: nothrow new still returns null, and an aligned nothrow request that
// can succeed is aligned to 64.
TEST(RuntimeAllocation, NonThrowingNewStillGivesNull) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator reports an impossible allocation itself";
#endif
  void* memory = ::operator new (std::size_t{1} << 62U, std::nothrow);
  EXPECT_EQ(memory, nullptr);
  void* aligned = ::operator new[](64, std::align_val_t{64}, std::nothrow);
  ASSERT_NE(aligned, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 64, 0U);
  ::operator delete[](aligned, std::align_val_t{64});
}

// Set nowhere in these tests; volatile keeps the compiler from treating it as false and folding
// the recursion away.
volatile bool stop_recursing = false;

// Each call keeps a 512-byte frame and adds after its recursive call, so no call becomes a loop
// and the stack must grow until it overflows.
[[gnu::noinline]] int recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (stop_recursing) return frame[0];
  return recurse(depth + 1) + frame[0];
}

TEST_F(RuntimeProcess, StackOverflowOnTheMainThreadIsReported) {
  EXPECT_EXIT(std::exit(start([] { std::exit(recurse(0)); })), ::testing::KilledBySignal(SIGABRT),
              "thread 'main' has overflowed its stack\n");
}

TEST_F(RuntimeProcess, StackOverflowOnANamedThreadNamesIt) {
  EXPECT_EXIT(
      std::exit(start([] {
        // A 256 KiB stack overflows quickly; the exit calls after the join run only if no overflow
        // happens.
        auto handle = spawn_named_thread("deep thread", 256U * 1024U, [] { return recurse(0); });
        if (handle) std::exit(join_thread(std::move(*handle)).has_value() ? 0 : 1);
      })),
      ::testing::KilledBySignal(SIGABRT), "thread 'deep thread' has overflowed its stack\n");
}

// A null read also raises SIGSEGV, but it must end with that signal and without an overflow
// report.
TEST_F(RuntimeProcess, OtherFaultsAreNotCalledAStackOverflow) {
  EXPECT_EXIT(std::exit(start([] {
                int* volatile nowhere = nullptr;
                std::exit(*nowhere);
              })),
              ::testing::KilledBySignal(SIGSEGV), Not(HasSubstr("overflowed")));
}

}  // namespace
}  // namespace vex::rt
