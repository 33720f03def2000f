// Every constant of the context build that is parsed must parse; one that does not is a fatal
// error of the thread that builds the context, reported with the step's fixed text and the parser's
// description, and nothing is handed on.
#include <gtest/gtest.h>

#include <array>

#include "context/command_allow_list.hpp"
#include "context/context_thread.hpp"
#include "context/package_metadata.hpp"
#include "context/shell_configuration.hpp"
#include "platform/runtime/runtime.hpp"

namespace vex::context {
namespace {

template <class Step>
std::string fatal_message_of(Step step) {
  try {
    (void)step();
  } catch (const rt::FatalError& error) {
    return error.message;
  }
  ADD_FAILURE() << "the step did not raise a fatal error";
  return {};
}

TEST(MalformedConstants, EachParsedConstantIsFatal) {
  struct Case {
    const char* name;
    std::string message;
    std::string_view expected_start;
  };
  constexpr std::array<std::string_view, 2> bad_host = {"vexlora.com", "bad{host"};
  const Case cases[] = {
      {"hosted_address",
       fatal_message_of([] { return build_shell_configuration("https://vexlora.com:99999/app/"); }),
       hosted_address_failure},
      {"hosted_address_relative",
       fatal_message_of([] { return build_shell_configuration("app/"); }), hosted_address_failure},
      {"package_version", fatal_message_of([] { return build_package_metadata("1.1"); }),
       package_version_failure},
      {"package_version_leading_zero",
       fatal_message_of([] { return build_package_metadata("01.1.0"); }), package_version_failure},
      {"origin_pattern", fatal_message_of([&] { return build_command_grant_tables(bad_host); }),
       origin_pattern_failure},
      {"window_glob",
       fatal_message_of([] { return build_command_grant_tables(remote_origin_hosts, "[main"); }),
       window_glob_failure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.message.starts_with(std::string(c.expected_start) + ": ")) << c.message;
    EXPECT_GT(c.message.size(), c.expected_start.size() + 2)
        << "the parser's own description follows";
  }
}

TEST(MalformedConstants, TheOriginReportNamesThePattern) {
  constexpr std::array<std::string_view, 1> bad_host = {"bad{host"};
  const std::string message =
      fatal_message_of([&] { return build_command_grant_tables(bad_host); });
  EXPECT_NE(message.find("https://bad{host/*"), std::string::npos) << message;
}

// The context thread's report: the run time names the thread and the step's text on standard
// error, the thread's outcome says it panicked, and the process ends with 101 as the shell ends it.
TEST(MalformedConstantsDeathTest, ContextThreadReportsAndTheProcessEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto thread = rt::spawn_named_thread("context builder", 8U << 20U, [] {
          return build_shell_configuration("https://exa mple.com/app/");
        });
        if (!thread) std::_Exit(2);
        auto outcome = rt::join_thread(std::move(*thread));
        rt::exit_process(outcome.panicked() ? rt::fatal_exit_code : 0);
      },
      ::testing::ExitedWithCode(101),
      "thread 'context builder' panicked at .*the hosted address failed to parse: ");
}

}  // namespace
}  // namespace vex::context
