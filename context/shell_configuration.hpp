// The application's configuration record: identity, the one window, the hosted address, icons,
// packaging settings and the deep-link service's settings.
#pragma once

#include <array>
#include <string_view>

#include "context/hosts.hpp"
#include "platform/app/shell_configuration.hpp"

namespace vex::context {

// Identity, values of the build. The product name also titles the window and names the package.
inline constexpr std::string_view product_name = "VEXLORA";
inline constexpr std::string_view version_text = "1.1.0";
// The maker's domain with its labels reversed, then ".desktop"; it also names the web view's
// profile folder.
inline constexpr std::string_view application_identifier = "com.vexlora.desktop";

// The URL scheme whose links the deep-link service takes from the command line.
inline constexpr std::string_view deep_link_scheme = "harrowmint";

// The icon files, in the order the packaging tool reads them.
inline constexpr std::array<std::string_view, 5> icon_files = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
    "icons/icon.icns", "icons/icon.ico",
};

// Fixed text of the fatal report when the hosted address does not parse.
inline constexpr std::string_view hosted_address_failure = "the hosted address failed to parse";

// Builds the configuration for the hosted address (parsed twice: once as the development server's
// address, once as the front-end location). A malformed address is a fatal error
// (vex::rt::raise_fatal_error); the argument exists so that tests can feed one.
app::ShellConfiguration build_shell_configuration(std::string_view hosted_address = hosted_url);

}  // namespace vex::context
