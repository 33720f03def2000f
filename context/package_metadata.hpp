// The application's package facts.
#pragma once

#include <string_view>

#include "context/shell_configuration.hpp"
#include "platform/app/application_context.hpp"

namespace vex::context {

// Fixed text of the fatal report when the package version does not parse.
inline constexpr std::string_view package_version_failure = "the package version failed to parse";

// Display name "VEXLORA", the version parsed from `version`, authors, description and package name.
// A malformed version is a fatal error (vex::rt::raise_fatal_error); the argument exists so that
// tests can feed one.
app::PackageMetadata build_package_metadata(std::string_view version = version_text);

}  // namespace vex::context
