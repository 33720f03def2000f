#include "context/window_definition.hpp"

#include <string>
#include <utility>

#include "context/command_allow_list.hpp"
#include "context/shell_configuration.hpp"

namespace vex::context {

app::WindowDefinition build_main_window_definition() {
  std::string label(main_window_label);
  std::filesystem::path start_page = app::path_from_text("index.html");
  std::string title(product_name);

  // Eight keys differ from the defaults: center, width, height, minWidth, minHeight, title,
  // hiddenTitle and acceptFirstMouse.
  app::WindowDefinition window;
  window.label = std::move(label);
  window.url = app::AppContentPath{std::move(start_page)};
  window.title = std::move(title);
  window.center = true;
  window.width = 1440;
  window.height = 900;
  window.min_width = 1024;
  window.min_height = 700;
  window.hidden_title = true;
  window.accept_first_mouse = true;
  return window;
}

}  // namespace vex::context
