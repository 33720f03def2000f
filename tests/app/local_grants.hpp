// An authority for the tests of the application core: each given command key granted once, to
// local calls from the window "main".
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/app/command_authority.hpp"

namespace vex::app::testing_support {

inline CommandAuthority authority_granting(const std::vector<std::string>& keys) {
  CommandGrantTables tables;
  for (const auto& key : keys) {
    auto glob = compile_label_glob("main");
    EXPECT_TRUE(glob.has_value());
    CommandGrant grant{.scope_id = std::nullopt,
                       .window_patterns = {*glob},
                       .webview_patterns = {},
                       .origin = OriginLocal{}};
    static_cast<void>(grant_table_insert(tables.allowed, key, {grant}));
  }
  return build_command_authority(PermissionCatalogue{}, std::move(tables));
}

}  // namespace vex::app::testing_support
