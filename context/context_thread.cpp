/*
 * Runs the application-context build on the calling thread and returns its result unchanged.
 */
#include "context/context_thread.hpp"

#include <utility>

#include "context/application_context_builder.hpp"

namespace vex::context {

app::ApplicationContext run_context_builder(EmbeddedAssets assets) {
  return build_application_context(assets);
}

}  // namespace vex::context
