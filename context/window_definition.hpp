// The definition of the one window, `main`.
#pragma once

#include "platform/app/window_definition.hpp"

namespace vex::context {

// Label "main", start page "index.html" (the front-end location itself), title "VEXLORA",
// 1440 x 900, at least 1024 x 700, centred; every other key keeps the window reader's default.
app::WindowDefinition build_main_window_definition();

}  // namespace vex::context
