// The permission catalogue compiled into the program: one manifest per command family, and the
// umbrella manifest `core` whose default group gathers the built-in families' default groups.
#pragma once

#include "platform/app/permissions.hpp"

namespace vex::context {

// The twelve manifests, built in code; nothing is read or parsed.
app::PermissionCatalogue build_permission_catalogue();

}  // namespace vex::context
