// The permission catalogue: one manifest of permissions per command family.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/json.hpp"

namespace vex::app {

enum class Platform : std::uint8_t { linux_desktop, macos, windows, android, ios };

struct PermissionEntry {
  std::string identifier;
  std::vector<std::string> allow_commands;
  std::vector<std::string> deny_commands;
  std::optional<std::string> description;
  std::optional<std::vector<Json>> scope_allow;
  std::optional<std::vector<Json>> scope_deny;
  std::optional<std::vector<Platform>> platforms;
  std::optional<std::uint64_t> version;  // never zero when present
};

struct PermissionGroup {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;
};

// std::map<std::string, ...> orders keys by ascending byte order (std::string compares as
// unsigned char, a prefix first), which is the order the catalogue is specified in.
struct PermissionManifest {
  std::optional<PermissionGroup> default_group;
  std::optional<Json> global_scope_schema;
  std::map<std::string, PermissionEntry> permissions;
  std::map<std::string, PermissionGroup> groups;
};

using PermissionCatalogue = std::map<std::string, PermissionManifest>;

// Insert under a key; gives back the value displaced, if any.
std::optional<PermissionEntry> permission_map_insert(std::map<std::string, PermissionEntry>& map,
                                                     std::string identifier, PermissionEntry entry);
std::optional<PermissionManifest> catalogue_insert(PermissionCatalogue& catalogue, std::string name,
                                                   PermissionManifest manifest);

}  // namespace vex::app
