// Operations that build a configuration record.
#include "platform/app/shell_configuration.hpp"

#include <utility>

namespace vex::app {

namespace {

// Stores the value under the key. When the key already held a value, the old one is moved out and
// returned; nullopt means the key was new.
template <class Map>
std::optional<typename Map::mapped_type> insert_or_displace(Map& map, std::string key,
                                                            typename Map::mapped_type value) {
  // try_emplace moves from key and value only when it inserts. On a clash, value is still intact
  // for the assignment below.
  auto [position, inserted] = map.try_emplace(std::move(key), std::move(value));
  if (inserted) return std::nullopt;
  std::optional<typename Map::mapped_type> displaced(std::move(position->second));
  position->second = std::move(value);
  return displaced;
}

}  // namespace

RpmPackaging default_rpm_packaging() { return RpmPackaging{}; }
MacosPackaging default_macos_packaging() { return MacosPackaging{}; }
IosPackaging default_ios_packaging() { return IosPackaging{}; }

std::optional<Json> json_object_insert(Json::object_t& object, std::string key, Json value) {
  return insert_or_displace(object, std::move(key), std::move(value));
}

std::optional<Json> plugin_settings_insert(PluginSettings& settings, std::string plugin_name,
                                           Json value) {
  return insert_or_displace(settings, std::move(plugin_name), std::move(value));
}

// The view is first copied into an owned std::string, from which the path is built.
std::filesystem::path path_from_text(std::string_view text) {
  return std::filesystem::path(std::string(text));
}

}  // namespace vex::app
