// The page scripts injected at the start of every page, because the configuration exposes the
// global page API: the core API first, then the deep-link and shell services' APIs, which only run
// once the core API has defined the global API object.
#pragma once

#include "platform/app/application_context.hpp"

namespace vex::context {

// context/scripts/core.js, deep_link.js and shell.js, embedded at build time, in that order, each
// under a source name "vexlora://<file>" that the page's stack traces show.
app::GlobalApiScripts global_api_scripts();

}  // namespace vex::context
