// The JSON forms in which the window and webview families answer the page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/app/backend.hpp"
#include "platform/app/json.hpp"

namespace vex::app {

// Points go out as an object with "x" and "y" keys, and the size form below uses "width" and
// "height"; the values pass through unchanged.
inline Json to_json(const PhysicalPosition& position) {
  return Json{{"x", position.x}, {"y", position.y}};
}
inline Json to_json(const PhysicalSize& size) {
  return Json{{"width", size.width}, {"height", size.height}};
}
inline Json to_json(double value) { return Json(value); }
inline Json to_json(bool value) { return Json(value); }
inline Json to_json(const std::string& value) { return Json(value); }
// Only WindowTheme::dark answers "dark"; light, and any other value the enum might hold, answers
// "light".
inline Json to_json(WindowTheme theme) {
  return Json(theme == WindowTheme::dark ? "dark" : "light");
}

// A monitor with no name gets a JSON null rather than a missing key, so every monitor object
// carries the same five keys. The work area nests its own position and size objects.
inline Json to_json(const MonitorInfo& monitor) {
  return Json{
      {"name", monitor.name ? Json(*monitor.name) : Json(nullptr)},
      {"position", to_json(monitor.position)},
      {"size", to_json(monitor.size)},
      {"workArea", Json{{"position", to_json(monitor.work_area_position)},
                        {"size", to_json(monitor.work_area_size)}}},
      {"scaleFactor", monitor.scale_factor},
  };
}

// An empty optional answers null, not an empty object.
inline Json to_json(const std::optional<MonitorInfo>& monitor) {
  return monitor ? to_json(*monitor) : Json(nullptr);
}

// An empty vector answers an empty array, never null.
inline Json to_json(const std::vector<MonitorInfo>& monitors) {
  Json list = Json::array();
  for (const auto& monitor : monitors) list.push_back(to_json(monitor));
  return list;
}

}  // namespace vex::app
