// The real program's fatal start-up exits, each in a child process: the context build that fails on
// its thread, the thread the operating system refuses, no display, a window whose profile folder
// cannot be made, profile and cache folders that exist but cannot be written, and a fatal error
// raised in the ready step. Every one ends with exit code 101 and its own report on standard error.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using ::testing::ContainsRegex;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

constexpr const char* e2e_program = VEXLORA_E2E_PROGRAM;
constexpr const char* bad_context_program = VEXLORA_BAD_CONTEXT_PROGRAM;
constexpr const char* fatal_on_ready_program = VEXLORA_FATAL_ON_READY_PROGRAM;

struct Finished {
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
  bool timed_out = false;
  std::string err;
};

using Environment = std::map<std::string, std::optional<std::string>>;  // nullopt: unset

constexpr std::chrono::seconds program_timeout{30};

// The current environment with `changes` applied, as "KEY=value" texts.
std::vector<std::string> environment_with(const Environment& changes) {
  std::map<std::string, std::string> all;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    auto equals = text.find('=');
    if (equals != std::string::npos) all[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [key, value] : changes) {
    if (value) {
      all[key] = *value;
    } else {
      all.erase(key);
    }
  }
  std::vector<std::string> texts;
  for (const auto& [key, value] : all) texts.push_back(key + "=" + value);
  return texts;
}

// Runs in the child before the program starts (after fork, before exec); gives an error text, or
// an empty text when the child may go on.
using ChildSetup = std::function<std::string()>;

// Runs `program` with no arguments, standard input from /dev/null, the environment changed as
// `changes` says and, if given, an address-space limit and a set-up of the child; collects standard
// error. A failed set-up ends the child with 126 and its text on standard error.
Finished run_program(const std::string& program, const Environment& changes,
                     std::optional<rlim_t> address_space_limit = std::nullopt,
                     const ChildSetup& setup = {}) {
  std::vector<std::string> environment = environment_with(changes);
  std::vector<char*> envp;
  for (auto& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string program_copy = program;
  char* argv[] = {program_copy.data(), nullptr};

  int err_pipe[2];
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    if (address_space_limit) {
      rlimit limit{*address_space_limit, *address_space_limit};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (setup) {
      if (std::string failed = setup(); !failed.empty()) {
        failed = "child set-up: " + failed + "\n";
        static_cast<void>(::write(STDERR_FILENO, failed.data(), failed.size()));
        ::_exit(126);
      }
    }
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  ::close(err_pipe[1]);

  Finished finished;
  const auto deadline = std::chrono::steady_clock::now() + program_timeout;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      finished.timed_out = true;
      ::kill(child, SIGKILL);
      break;
    }
    pollfd watch{err_pipe[0], POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
    ssize_t got = ::read(err_pipe[0], buffer, sizeof buffer);
    if (got <= 0) break;
    finished.err.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(err_pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) finished.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) finished.signal = WTERMSIG(status);
  return finished;
}

// A private folder for the program's XDG data and cache, removed afterwards.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vexlora-fatal-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// No display of any kind, and private XDG folders: nothing the program does reaches the user's.
Environment headless_environment(const TemporaryFolder& folder) {
  return {
      {"DISPLAY", std::nullopt},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"GDK_BACKEND", std::string("x11")},
      {"XDG_DATA_HOME", (folder.path() / "data").string()},
      {"XDG_CACHE_HOME", (folder.path() / "cache").string()},
      {"XDG_CONFIG_HOME", (folder.path() / "config").string()},
  };
}

// The report a fatal error that reaches the main thread's top writes, for `text`.
std::string main_thread_report_pattern(const std::string& text) {
  return "thread 'main' panicked at [^\n]+:[0-9]+:[0-9]+:\n" + text;
}

constexpr const char* context_failed_line =
    "the generated application context failed during its creation\n";

// A malformed compiled-in hosted address: the context thread reports its fatal error, then run
// writes its one line and ends with 101 before anything of the framework (the window runtime first
// of all) is touched.
TEST(FatalPaths, ContextBuildFailureReportsOnItsThreadThenRunsOneLine) {
  TemporaryFolder folder;
  Finished finished = run_program(bad_context_program, headless_environment(folder));
  ASSERT_FALSE(finished.timed_out) << finished.err;
  EXPECT_EQ(finished.exit_code, 101) << finished.err;
  EXPECT_THAT(finished.err, StartsWith("thread 'create context' panicked at "));
  EXPECT_THAT(finished.err,
              MatchesRegex("thread 'create context' panicked at [^\n]+:[0-9]+:[0-9]+:\n.+"));
  EXPECT_THAT(finished.err, EndsWith(context_failed_line));
  // Exactly one line of run's own, and no later step: without a display, run_app would have said
  // so.
  EXPECT_EQ(finished.err.find(context_failed_line),
            finished.err.size() - std::strlen(context_failed_line));
  EXPECT_THAT(finished.err, Not(HasSubstr("error while running VEXLORA")));
  EXPECT_THAT(finished.err, Not(HasSubstr("thread 'main'")));
}

TEST(FatalPaths, NoDisplayEndsWithErrorWhileRunning) {
  TemporaryFolder folder;
  Finished finished = run_program(e2e_program, headless_environment(folder));
  ASSERT_FALSE(finished.timed_out) << finished.err;
  EXPECT_EQ(finished.exit_code, 101) << finished.err;
  EXPECT_THAT(finished.err,
              ContainsRegex(main_thread_report_pattern("error while running VEXLORA: [^\n]+\n")));
  // The context was built: its thread said nothing.
  EXPECT_THAT(finished.err, Not(HasSubstr("create context")));
}

// Where the process stands at an address-space limit: refused its context thread, past that step
// (which, with no display, ends at run_app), or anything else (not loaded, or out of memory before
// or after the thread step).
enum class Stage { other, thread_refused, past_thread };

Stage stage_of(const Finished& finished) {
  if (finished.err.find("unable to create thread with 8MiB stack") != std::string::npos)
    return Stage::thread_refused;
  if (finished.err.find("error while running VEXLORA") != std::string::npos)
    return Stage::past_thread;
  return Stage::other;
}

TEST(FatalPaths, RefusedContextThreadEndsWithTheOperatingSystemsError) {
  TemporaryFolder folder;
  auto environment = headless_environment(folder);
  // One malloc arena: each further arena reserves 64 MiB of address space when a thread first
  // allocates, which would make the outcome near the limit depend on thread timing.
  environment["MALLOC_ARENA_MAX"] = std::string("1");
  auto at_limit = [&](rlim_t limit) { return run_program(e2e_program, environment, limit); };

  // The smallest limit at which the program gets past the context thread, to within 1 MiB...
  constexpr rlim_t mib = 1024 * 1024;
  rlim_t low = 16 * mib;          // too little to load the program
  rlim_t high = 64 * 1024 * mib;  // plenty
  ASSERT_NE(stage_of(at_limit(low)), Stage::past_thread);
  ASSERT_EQ(stage_of(at_limit(high)), Stage::past_thread);
  while (high - low > mib) {
    const rlim_t middle = low + (high - low) / 2;
    (stage_of(at_limit(middle)) == Stage::past_thread ? high : low) = middle;
  }
  // ... and below it, within the next stretch of address space, a limit that leaves the program
  // less than the thread's 8 MiB when it asks for it (the last step before run_app that needs more
  // memory than a few allocations is this one).
  std::optional<Finished> refused;
  rlim_t refused_at = 0;
  for (rlim_t limit = high - mib; limit + 256 * mib > high && limit > 16 * mib && !refused;
       limit -= 2 * mib) {
    Finished finished = at_limit(limit);
    if (stage_of(finished) == Stage::thread_refused) {
      refused = std::move(finished);
      refused_at = limit;
    }
  }
  ASSERT_TRUE(refused.has_value())
      << "no limit below " << high / mib << " MiB refused the context thread";
  SCOPED_TRACE("address-space limit " + std::to_string(refused_at / mib) + " MiB");
  EXPECT_EQ(refused->exit_code, 101) << refused->err;
  EXPECT_THAT(refused->err,
              ContainsRegex(main_thread_report_pattern(
                  "unable to create thread with 8MiB stack: [^\n]+ \\(os error [0-9]+\\)\n")));
  // The thread body never ran.
  EXPECT_THAT(refused->err, Not(HasSubstr("create context")));
}

// A virtual X server on a display it picks itself; stopped at the end.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      int null_fd = ::open("/dev/null", O_RDWR);
      ::dup2(null_fd, STDIN_FILENO);
      ::dup2(null_fd, STDOUT_FILENO);
      ::dup2(null_fd, STDERR_FILENO);
      const std::string fd = std::to_string(ready[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    char c = 0;
    pollfd watch{ready[0], POLLIN, 0};
    while (::poll(&watch, 1, 15000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  [[nodiscard]] const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The window's profile folder is made inside XDG_DATA_HOME; when that is a regular file, the window
// cannot be created on Ready and the platform ends the process with its set-up report.
TEST(FatalPaths, WindowThatCannotBeCreatedEndsWithFailedToSetupApp) {
  VirtualDisplay x_server;
  ASSERT_FALSE(x_server.display().empty()) << "Xvfb did not start";
  TemporaryFolder folder;
  const auto not_a_folder = folder.path() / "data-is-a-file";
  std::ofstream(not_a_folder) << "not a folder\n";

  auto environment = headless_environment(folder);
  environment["DISPLAY"] = x_server.display();
  environment["XDG_DATA_HOME"] = not_a_folder.string();
  Finished finished = run_program(e2e_program, environment);
  ASSERT_FALSE(finished.timed_out) << finished.err;
  EXPECT_EQ(finished.exit_code, 101) << finished.err;
  EXPECT_THAT(finished.err,
              ContainsRegex(main_thread_report_pattern("Failed to setup app: [^\n]+\n")));
  EXPECT_THAT(finished.err, Not(HasSubstr("error while running VEXLORA")));
}

// ---- Profile and cache folders that exist but cannot be written ---------------------------------
// Each case makes "cannot write" real for the program's process, also when the tests run as root
// (which the mode bits alone do not stop):
// - mode bits: the child drops CAP_DAC_OVERRIDE from its capability bounding set before exec, so
//   the program, even as root, is held to the folder's mode like any user;
// - another owner: the folder belongs to another user (chown, root only) and the child drops
//   CAP_DAC_OVERRIDE as above, so the program is one of the "others" the mode shuts out;
// - a read-only mount: the child, in a mount namespace of its own, binds the folder onto itself
//   read-only; no capability writes there;
// - a full file system: the child mounts a small tmpfs on the folder and fills it, so a file can
//   be named there but not written.
// The mounts live in the child's namespace only and end with it.

constexpr const char* identifier = "com.vexlora.desktop";

std::string system_error_text(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// As root, gives up the override of the file modes for the program about to be started.
std::string drop_mode_override() {
  if (::geteuid() != 0) return {};
  if (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0)
    return system_error_text("PR_CAPBSET_DROP");
  return {};
}

std::string private_mounts() {
  if (::unshare(CLONE_NEWNS) != 0) return system_error_text("unshare(CLONE_NEWNS)");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return system_error_text("mount private");
  return {};
}

std::string read_only_bind(const std::filesystem::path& folder) {
  if (auto failed = private_mounts(); !failed.empty()) return failed;
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
    return system_error_text("bind");
  if (::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    return system_error_text("remount read-only");
  }
  return {};
}

std::string full_file_system(const std::filesystem::path& folder) {
  if (auto failed = private_mounts(); !failed.empty()) return failed;
  if (::mount("vexlora-full", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
    return system_error_text("mount tmpfs");
  }
  const std::string filler = (folder / "filler").string();
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return system_error_text("open filler");
  char block[4096] = {};
  while (::write(fd, block, sizeof block) > 0) {
  }
  const int full = errno;
  ::close(fd);
  if (full != ENOSPC) return "the filler stopped with " + std::string(std::strerror(full));
  return {};
}

enum class Blocked { mode_bits, another_owner, read_only_mount, full_file_system };

struct UnwritableCase {
  const char* name;
  const char* role;  // "profile folder" or "cache folder"
  Blocked how;
  const char* reason;  // the operating system's text the report ends with
};

void PrintTo(const UnwritableCase& row, std::ostream* out) { *out << row.name; }

class UnwritableFolderTest : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableFolderTest, EndsWithFailedToSetupApp) {
  const UnwritableCase& row = GetParam();
  const bool root = ::geteuid() == 0;
  if (!root && row.how != Blocked::mode_bits) GTEST_SKIP() << "needs root for chown or mounts";
  VirtualDisplay x_server;
  ASSERT_FALSE(x_server.display().empty()) << "Xvfb did not start";
  TemporaryFolder folder;
  const bool profile = std::string_view(row.role) == "profile folder";
  const auto blocked = folder.path() / (profile ? "data" : "cache") / identifier;
  std::filesystem::create_directories(blocked);
  std::filesystem::create_directories(folder.path() / (profile ? "cache" : "data") / identifier);

  ChildSetup setup;
  switch (row.how) {
    case Blocked::mode_bits:
      std::filesystem::permissions(blocked, std::filesystem::perms(0555));
      setup = drop_mode_override;
      break;
    case Blocked::another_owner:
      ASSERT_EQ(::chown(blocked.c_str(), 65534, 65534), 0) << std::strerror(errno);
      std::filesystem::permissions(blocked, std::filesystem::perms(0755));
      setup = drop_mode_override;
      break;
    case Blocked::read_only_mount:
      setup = [&] { return read_only_bind(blocked); };
      break;
    case Blocked::full_file_system:
      setup = [&] { return full_file_system(blocked); };
      break;
  }

  auto environment = headless_environment(folder);
  environment["DISPLAY"] = x_server.display();
  Finished finished = run_program(e2e_program, environment, std::nullopt, setup);
  std::filesystem::permissions(blocked, std::filesystem::perms(0700));  // so it can be removed
  ASSERT_FALSE(finished.timed_out) << "the program went on with an unwritable " << row.role << "\n"
                                   << finished.err;
  EXPECT_EQ(finished.exit_code, 101) << finished.err;
  const std::string message = std::string("Failed to setup app: the ") + row.role + " " +
                              blocked.string() + " cannot be written: " + row.reason + "\n";
  EXPECT_THAT(finished.err, HasSubstr(message));
  EXPECT_THAT(finished.err, ContainsRegex(main_thread_report_pattern("Failed to setup app: ")));
  EXPECT_THAT(finished.err, Not(HasSubstr("error while running VEXLORA")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnwritableFolderTest,
    ::testing::Values(UnwritableCase{"ReadOnlyProfile", "profile folder", Blocked::mode_bits,
                                     "Permission denied"},
                      UnwritableCase{"ProfileOfAnotherOwner", "profile folder",
                                     Blocked::another_owner, "Permission denied"},
                      UnwritableCase{"ProfileOnReadOnlyMount", "profile folder",
                                     Blocked::read_only_mount, "Read-only file system"},
                      UnwritableCase{"ProfileOnFullFileSystem", "profile folder",
                                     Blocked::full_file_system, "No space left on device"},
                      UnwritableCase{"CacheOnReadOnlyMount", "cache folder",
                                     Blocked::read_only_mount, "Read-only file system"}),
    [](const auto& row) { return std::string(row.param.name); });

// A fatal error raised on Ready (here by the set-up hook, after the window exists) is not swallowed
// by the event loop: it leaves the loop and ends the process with its report and exit code 101,
// like a fatal error anywhere else on the main thread.
TEST(FatalPaths, FatalErrorInTheReadyStepEndsWithItsReport) {
  VirtualDisplay x_server;
  ASSERT_FALSE(x_server.display().empty()) << "Xvfb did not start";
  TemporaryFolder folder;
  auto environment = headless_environment(folder);
  environment["DISPLAY"] = x_server.display();
  Finished finished = run_program(fatal_on_ready_program, environment);
  ASSERT_FALSE(finished.timed_out)
      << "still running " << program_timeout.count() << " s after the fatal error:\n"
      << finished.err;
  EXPECT_EQ(finished.exit_code, 101) << finished.err;
  EXPECT_THAT(finished.err,
              ContainsRegex(main_thread_report_pattern(
                  "fatal error in the ready step: raised by the set-up hook on purpose\n")));
  EXPECT_THAT(finished.err, Not(HasSubstr("Failed to setup app")));
  EXPECT_THAT(finished.err, Not(HasSubstr("error while running VEXLORA")));
}

}  // namespace
