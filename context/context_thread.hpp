// The body of the thread on which the application context is built at start-up.
#pragma once

#include "context/embedded_assets.hpp"
#include "platform/app/application_context.hpp"

namespace vex::context {

// Hands `assets` to build_application_context and gives back its result. Checks nothing, catches
// nothing: a fatal error of the build passes through to the thread's top level.
app::ApplicationContext run_context_builder(EmbeddedAssets assets);

}  // namespace vex::context
