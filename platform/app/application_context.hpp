// The record that configures the framework for one application, built once at start-up and read
// only afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/app/asset_store.hpp"
#include "platform/app/command_authority.hpp"
#include "platform/app/shell_configuration.hpp"
#include "platform/web/semver.hpp"

namespace vex::app {

// Raw pixels: 4 bytes per pixel (red, green, blue, alpha), rows from the top.
struct IconImage {
  std::variant<std::span<const std::uint8_t>, std::vector<std::uint8_t>> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  [[nodiscard]] std::span<const std::uint8_t> bytes() const {
    if (const auto* borrowed = std::get_if<std::span<const std::uint8_t>>(&rgba)) return *borrowed;
    return std::get<std::vector<std::uint8_t>>(rgba);
  }
};

struct PackageMetadata {
  std::string display_name;
  web::SemanticVersion version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// Page scripts run at the start of every page, in order.
struct PageScript {
  std::string_view name;    // source name shown in the page's stack traces
  std::string_view source;  // static text embedded at build time
};
using GlobalApiScripts = std::vector<PageScript>;

struct ApplicationContext {
  ShellConfiguration configuration;
  std::unique_ptr<AssetStore> asset_store;
  std::optional<IconImage> default_window_icon;
  std::optional<std::vector<std::uint8_t>> application_icon_bytes;
  PackageMetadata package_metadata;
  CommandAuthority command_authority;
  std::optional<GlobalApiScripts> global_api_scripts;
};

}  // namespace vex::app
