// The program in all but its set-up hook: the shell's builder, context and start-up on the GTK
// backend, with a set-up hook that runs the shell's own set-up and then raises a fatal error. The
// test of the fatal exits runs it to show that a fatal error in the ready step ends the process
// with its report and exit code 101.
#include <cstdint>
#include <utility>

#include "platform/app/app.hpp"
#include "platform/backend/gtk/gtk_backend_factory.hpp"
#include "platform/runtime/runtime.hpp"
#include "src/lib.hpp"

namespace {

vex::web::Result<void> setup_then_fail(vex::app::App& app) {
  static_cast<void>(vex::shell::setup_app(app));
  vex::rt::raise_fatal_error("fatal error in the ready step",
                             "raised by the set-up hook on purpose");
}

void program_main() {
  using namespace vex;
  app::AppBuilder builder = shell::new_shell_app_builder();
  app::set_setup_hook(builder, setup_then_fail);
  app::ApplicationContext context = shell::create_application_context();
  web::Error error = app::run_app(std::move(builder), std::move(context), app::make_gtk_backend());
  rt::raise_fatal_error("error while running VEXLORA", error.description);
}

}  // namespace

int main(int argc, char** argv) {
  return vex::rt::start_runtime_and_call_main(program_main, static_cast<std::intptr_t>(argc), argv);
}
