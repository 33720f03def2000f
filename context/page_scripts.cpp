/*
 * Pairs each of the three embedded page scripts with its source name, core first.
 */
#include "context/page_scripts.hpp"

#include <string_view>

namespace vex::context::embedded {
// Defined in the source generated from context/scripts/*.js (context/embed_page_scripts.cmake).
extern const std::string_view core_js;
extern const std::string_view deep_link_js;
extern const std::string_view shell_js;
}  // namespace vex::context::embedded

namespace vex::context {

app::GlobalApiScripts global_api_scripts() {
  // Reordering these would run deep_link.js or shell.js before core.js has run.
  return app::GlobalApiScripts{
      app::PageScript{.name = "vexlora://core.js", .source = embedded::core_js},
      app::PageScript{.name = "vexlora://deep_link.js", .source = embedded::deep_link_js},
      app::PageScript{.name = "vexlora://shell.js", .source = embedded::shell_js},
  };
}

}  // namespace vex::context
