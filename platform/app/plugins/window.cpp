// Placeholder until the family's commands land.
#include "platform/app/core_plugins.hpp"

namespace vex::app {

Plugin create_window_plugin() {
  return std::move(*build_plugin(new_plugin_builder("window")));
}

}  // namespace vex::app
