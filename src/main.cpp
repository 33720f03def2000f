// The program's entry point.
#include <cstdint>

#include "platform/backend/gtk/gtk_backend_factory.hpp"
#include "platform/runtime/runtime.hpp"
#include "src/lib.hpp"

namespace vex::shell {

// The main function handed to the run time: the shell's start-up, on the real window backend.
void program_main() { run(app::make_gtk_backend); }

// Starts the run time, which names this thread "main", installs the stack-overflow report and calls
// program_main; gives its exit code unchanged.
std::int32_t process_entry(std::int32_t argc, char** argv) {
  return rt::start_runtime_and_call_main(program_main, static_cast<std::intptr_t>(argc), argv);
}

}  // namespace vex::shell

int main(int argc, char** argv) { return vex::shell::process_entry(argc, argv); }
