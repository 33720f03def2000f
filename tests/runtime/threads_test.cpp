// Named threads: one outcome per join, the fatal report, names and the stack reservation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <string>

#include "platform/runtime/runtime.hpp"
#include "tests/runtime/test_support.hpp"

namespace vex::rt {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// 8 MiB, 8388608 bytes, the reservation most tests ask for.
constexpr std::size_t eight_mib = 8U * 1024U * 1024U;

// join_thread gives an outcome that holds either the body's return value or a panic, never both.
TEST(NamedThread, JoinGivesTheBodysValue) {
  auto handle = spawn_named_thread("worker", eight_mib, [] { return std::string("built"); });
  ASSERT_TRUE(handle.has_value()) << handle.error().description;
  auto outcome = join_thread(std::move(*handle));
  ASSERT_TRUE(outcome.has_value());
  EXPECT_FALSE(outcome.panicked());
  EXPECT_EQ(outcome.value(), "built");
}

// The body captures a unique_ptr, so spawning must accept a move-only callable and carry a
// move-only value back.
TEST(NamedThread, MoveOnlyBodyAndValueAreMovedThrough) {
  auto owned = std::make_unique<int>(7);
  const int* address = owned.get();
  auto handle = spawn_named_thread(
      "worker", eight_mib, [owned = std::move(owned)]() mutable { return std::move(owned); });
  ASSERT_TRUE(handle.has_value());
  auto outcome = join_thread(std::move(*handle));
  ASSERT_TRUE(outcome.has_value());
  // The very object that went in comes back: moved, never copied.
  EXPECT_EQ(outcome.value().get(), address);
}

// The body is declared to return int but never returns, since raise_fatal_error does not come
// back; the panic's message joins context and error with ": ".
TEST(NamedThread, FatalErrorIsReportedNamingTheThreadAndJoinGivesOnlyThatFact) {
  ::testing::internal::CaptureStderr();
  int line = 0;
  auto handle = spawn_named_thread("fatal worker", eight_mib, [&line]() -> int {
    // __LINE__ + 1 is the line of the raise_fatal_error call, the location the report must name.
    line = __LINE__ + 1;
    raise_fatal_error("building failed", "bad version `x`");
  });
  ASSERT_TRUE(handle.has_value());
  auto outcome = join_thread(std::move(*handle));
  const std::string err = ::testing::internal::GetCapturedStderr();

  // A panicked outcome holds no value, only the panic and its message.
  ASSERT_TRUE(outcome.panicked());
  EXPECT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.panic().message, "building failed: bad version `x`");
  // "thread '<name>' panicked at <file>:<line>:<column>:" then the message and the error.
  EXPECT_THAT(err, StartsWith("thread 'fatal worker' panicked at "));
  EXPECT_THAT(err, HasSubstr("threads_test.cpp:" + std::to_string(line) + ":"));
  EXPECT_THAT(err,
              MatchesRegex("thread 'fatal worker' panicked at .*threads_test\\.cpp:[0-9]+:[0-9]+:\n"
                           "building failed: bad version `x`\n"));
}

// A standard exception escaping the body gives the same panicked outcome, and its what() text
// appears in the report.
TEST(NamedThread, OtherExceptionsAreStoppedAtTheTopAndRecordedAsFatal) {
  ::testing::internal::CaptureStderr();
  auto handle = spawn_named_thread("thrower", eight_mib,
                                   []() -> int { throw std::runtime_error("lost file"); });
  ASSERT_TRUE(handle.has_value());
  auto outcome = join_thread(std::move(*handle));
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(outcome.panicked());
  EXPECT_THAT(err, HasSubstr("thread 'thrower' panicked"));
  EXPECT_THAT(err, HasSubstr("lost file"));
}

// The body's copy of share is a second owner; a use count of 1 after the join shows the thread
// destroyed the body before join_thread returned.
TEST(NamedThread, TheThreadReleasesTheBodyBeforeTheJoinReturns) {
  auto share = std::make_shared<int>(1);
  auto handle = spawn_named_thread("holder", eight_mib, [share] { return *share; });
  ASSERT_TRUE(handle.has_value());
  auto outcome = join_thread(std::move(*handle));
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(share.use_count(), 1);
}

TEST(NamedThread, RegistryAndOperatingSystemNames) {
  struct Names {
    std::string registry;
    std::string os;
  };
  struct Row {
    const char* name;
    const char* os;
  };
  // The registry keeps the full name while the operating system keeps its first 15 bytes: the
  // 25-byte second name becomes "a thread with a".
  const Row rows[] = {
      {"create context", "create context"},
      {"a thread with a long name", "a thread with a"},  // Linux keeps 15 bytes
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto handle = spawn_named_thread(row.name, eight_mib, [] {
      return Names{std::string(current_thread_name()), testing::os_thread_name()};
    });
    ASSERT_TRUE(handle.has_value());
    auto outcome = join_thread(std::move(*handle));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome.value().registry, row.name);
    EXPECT_EQ(outcome.value().os, row.os);
    EXPECT_LE(outcome.value().os.size(), 15U);
  }
}

// A std::thread never passes through the registry, so current_thread_name falls back to
// "<unnamed>".
TEST(NamedThread, ThreadsTheRunTimeDidNotStartAreUnnamed) {
  std::string name;
  std::thread plain([&name] { name = current_thread_name(); });
  plain.join();
  EXPECT_EQ(name, "<unnamed>");
}

// Reads the calling thread's stack size from its pthread attributes; it returns 0 if they cannot
// be read, which then fails the lower bound.
std::size_t own_stack_size() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* address = nullptr;
  std::size_t size = 0;
  pthread_attr_getstack(&attributes, &address, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

TEST(NamedThread, StackReservationIsHonoured) {
  struct Row {
    std::size_t requested;
  };
  for (const Row row : {Row{eight_mib}, Row{256U * 1024U}}) {
    SCOPED_TRACE(row.requested);
    auto handle = spawn_named_thread("stack", row.requested, [] { return own_stack_size(); });
    ASSERT_TRUE(handle.has_value());
    auto outcome = join_thread(std::move(*handle));
    ASSERT_TRUE(outcome.has_value());
    // glibc may count its guard page in; never less than asked, and not a different size.
    EXPECT_GE(outcome.value(), row.requested);
    // For the 256 KiB row the size must lie between 262144 and 327680 bytes, that is the request
    // plus at most 64 KiB.
    EXPECT_LE(outcome.value(), row.requested + 64U * 1024U);
  }
}

// 2 to the 46 bytes is 64 TiB of stack; the refusal must come back as an error ending in "(os
// error N)" before the body runs, and the body's copy of share is destroyed.
TEST(NamedThread, RefusedThreadGivesTheOperatingSystemsErrorAndNeverRunsTheBody) {
  auto share = std::make_shared<int>(1);
  bool ran = false;
  // Far more stack than the address space can reserve.
  auto handle = spawn_named_thread("too big", std::size_t{1} << 46U, [share, &ran] {
    ran = true;
    return 0;
  });
  ASSERT_FALSE(handle.has_value());
  EXPECT_THAT(handle.error().description, MatchesRegex(".+ \\(os error [0-9]+\\)"));
  EXPECT_FALSE(ran);
  EXPECT_EQ(share.use_count(), 1);  // the body was released
}

}  // namespace
}  // namespace vex::rt
