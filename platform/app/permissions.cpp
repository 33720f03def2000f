// Insertions into the permission catalogue's ordered maps.
#include "platform/app/permissions.hpp"

#include <utility>

namespace vex::app {

namespace {

// Puts `value` under `key` and gives back what it displaced.
template <class Value>
std::optional<Value> insert_or_displace(std::map<std::string, Value>& map, std::string key,
                                        Value value) {
  auto [position, inserted] = map.try_emplace(std::move(key), std::move(value));
  if (inserted) return std::nullopt;
  // try_emplace left `value` untouched when the key was present.
  std::optional<Value> displaced(std::move(position->second));
  position->second = std::move(value);
  return displaced;
}

}  // namespace

std::optional<PermissionEntry> permission_map_insert(std::map<std::string, PermissionEntry>& map,
                                                     std::string identifier,
                                                     PermissionEntry entry) {
  return insert_or_displace(map, std::move(identifier), std::move(entry));
}

std::optional<PermissionManifest> catalogue_insert(PermissionCatalogue& catalogue, std::string name,
                                                   PermissionManifest manifest) {
  return insert_or_displace(catalogue, std::move(name), std::move(manifest));
}

}  // namespace vex::app
