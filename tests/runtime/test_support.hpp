// Helpers of the run-time tests.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace vex::rt::testing {

// The operating system's name of the calling thread, as /proc shows it.
inline std::string os_thread_name() {
  const auto tid = static_cast<long>(::syscall(SYS_gettid));
  std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace vex::rt::testing
