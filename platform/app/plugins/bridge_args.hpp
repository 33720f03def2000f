// Reading a bridge call's arguments for the event, deep-link, shell and channel commands: a missing
// or wrong-typed argument is a clear error naming the argument and the command, never a default.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/app/json.hpp"
#include "platform/app/plugin.hpp"
#include "platform/web/result.hpp"

namespace vex::app::bridge_args {

inline web::Error invalid(const Invoke& invoke, std::string_view key, std::string_view why) {
  return web::make_error("invalid args `" + std::string(key) + "` for command `" +
                         std::string(invoke.command) + "`: " + std::string(why));
}

// The argument's value, or null when the page left it out.
inline const Json& optional_value(const Invoke& invoke, std::string_view key) {
  static const Json absent;
  auto found = invoke.args.find(key);
  return found == invoke.args.end() ? absent : *found;
}

inline web::Result<std::string> required_string(const Invoke& invoke, std::string_view key) {
  auto found = invoke.args.find(key);
  if (found == invoke.args.end()) return invalid(invoke, key, "missing required key");
  if (!found->is_string())
    return invalid(invoke, key, "expected a string, found " + std::string(found->type_name()));
  return found->get<std::string>();
}

// A whole number from 0 to 4294967295 (ids of listeners, callbacks and channels).
inline web::Result<std::uint32_t> required_u32(const Invoke& invoke, std::string_view key) {
  auto found = invoke.args.find(key);
  if (found == invoke.args.end()) return invalid(invoke, key, "missing required key");
  if (found->is_number_unsigned()) {
    auto value = found->get<std::uint64_t>();
    if (value <= std::numeric_limits<std::uint32_t>::max())
      return static_cast<std::uint32_t>(value);
  } else if (found->is_number_float()) {
    // JavaScript numbers arrive as doubles when they do not look like integers in the text.
    double value = found->get<double>();
    if (value >= 0 && value <= std::numeric_limits<std::uint32_t>::max() &&
        value == static_cast<double>(static_cast<std::uint32_t>(value))) {
      return static_cast<std::uint32_t>(value);
    }
  }
  return invalid(invoke, key,
                 "expected a whole number from 0 to 4294967295, found " + found->dump());
}

}  // namespace vex::app::bridge_args
