// One application context per test binary, built the way the program builds it.
#pragma once

#include "context/application_context_builder.hpp"

namespace vex::context::testing {

inline const app::ApplicationContext& shared_context() {
  static const app::ApplicationContext context = build_application_context(EmbeddedAssets{});
  return context;
}

}  // namespace vex::context::testing
