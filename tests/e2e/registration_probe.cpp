// Prints what "plugin:deep-link|is_registered" answers in this process for the scheme given as the
// one argument: the deep-link service on the headless backend, the command granted to the test
// page. The hosted page of the real program may not ask, so the desktop-link test installs this
// program through the program's own install rules, in its place, and asks here.
#include <iostream>
#include <utility>

#include "platform/app/core_plugins.hpp"
#include "tests/app/events_test_app.hpp"

int main(int argc, char** argv) {
  namespace app = vex::app;
  if (argc != 2) {
    std::cerr << "usage: registration_probe <scheme>\n";
    return 2;
  }
  auto plugin = app::create_deep_link_plugin();
  if (!plugin) {
    std::cerr << plugin.error().description << "\n";
    return 1;
  }
  app::testing::TestAppOptions options = app::testing::granting({"plugin:deep-link|is_registered"});
  options.plugins.push_back(std::move(*plugin));
  app::testing::TestApp test(std::move(options));
  if (!test.built()) {
    std::cerr << test.build_error() << "\n";
    return 1;
  }
  auto answer = test.invoke("plugin:deep-link|is_registered", {{"protocol", argv[1]}});
  if (!answer) {
    std::cerr << answer.error().description << "\n";
    return 1;
  }
  std::cout << answer->dump() << "\n";
  return 0;
}
