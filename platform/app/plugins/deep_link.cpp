// Placeholder until the family's commands land.
#include "platform/app/core_plugins.hpp"

namespace vex::app {

web::Result<Plugin> create_deep_link_plugin() {
  return build_plugin(new_plugin_builder("deep-link"));
}

}  // namespace vex::app
