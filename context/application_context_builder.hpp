// The application context, built in code from the constants of the build.
#pragma once

#include "context/embedded_assets.hpp"
#include "platform/app/application_context.hpp"

namespace vex::context {

// Builds the whole record, in this order: configuration, asset store (taking `assets` over),
// package metadata, permission catalogue, grant tables, command authority, then the record with the
// window icon and the page scripts. It gives back only a complete context: a constant that does not
// parse is a fatal error (vex::rt::raise_fatal_error), which unwinds after releasing what was
// built.
app::ApplicationContext build_application_context(EmbeddedAssets assets);

}  // namespace vex::context
