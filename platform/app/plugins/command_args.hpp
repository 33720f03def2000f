// Reading the arguments of the core command families (path, window, webview, image, menu): a
// missing or wrong-typed argument is a clear error naming the argument and the command, never a
// default. Builds on bridge_args.hpp, whose error texts these share.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/json.hpp"
#include "platform/app/plugin.hpp"
#include "platform/app/plugins/bridge_args.hpp"
#include "platform/web/result.hpp"

namespace vex::app::command_args {

using bridge_args::invalid;
using bridge_args::optional_value;
using bridge_args::required_string;
using bridge_args::required_u32;

// The type of a value as an error text names it.
inline std::string type_of(const Json& value) { return value.type_name(); }

// A text that the page may leave out or send as null.
inline web::Result<std::optional<std::string>> optional_string(const Invoke& invoke,
                                                               std::string_view key) {
  const Json& value = optional_value(invoke, key);
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string())
    return invalid(invoke, key, "expected a string or null, found " + type_of(value));
  return std::optional<std::string>(value.get<std::string>());
}

inline web::Result<bool> required_bool(const Invoke& invoke, std::string_view key) {
  auto found = invoke.args.find(key);
  if (found == invoke.args.end()) return invalid(invoke, key, "missing required key");
  if (!found->is_boolean())
    return invalid(invoke, key, "expected a boolean, found " + type_of(*found));
  return found->get<bool>();
}

// A finite number.
inline web::Result<double> required_number(const Invoke& invoke, std::string_view key) {
  auto found = invoke.args.find(key);
  if (found == invoke.args.end()) return invalid(invoke, key, "missing required key");
  if (!found->is_number())
    return invalid(invoke, key, "expected a number, found " + type_of(*found));
  double value = found->get<double>();
  if (!std::isfinite(value)) return invalid(invoke, key, "expected a finite number");
  return value;
}

inline web::Result<std::vector<std::string>> required_string_list(const Invoke& invoke,
                                                                  std::string_view key) {
  auto found = invoke.args.find(key);
  if (found == invoke.args.end()) return invalid(invoke, key, "missing required key");
  if (!found->is_array())
    return invalid(invoke, key, "expected an array of strings, found " + type_of(*found));
  std::vector<std::string> list;
  list.reserve(found->size());
  for (std::size_t i = 0; i < found->size(); ++i) {
    const Json& element = (*found)[i];
    if (!element.is_string()) {
      return invalid(invoke, key,
                     "element " + std::to_string(i) + " is not a string but " + type_of(element));
    }
    list.push_back(element.get<std::string>());
  }
  return list;
}

// Bytes as the page sends them: an array of whole numbers from 0 to 255.
inline web::Result<std::vector<std::uint8_t>> bytes_from(const Invoke& invoke, std::string_view key,
                                                         const Json& value) {
  if (!value.is_array())
    return invalid(invoke, key, "expected an array of bytes, found " + type_of(value));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const Json& element = value[i];
    if (!element.is_number_unsigned() || element.get<std::uint64_t>() > 255) {
      if (element.is_number_float()) {
        double number = element.get<double>();
        if (number >= 0 && number <= 255 && number == std::floor(number)) {
          bytes.push_back(static_cast<std::uint8_t>(number));
          continue;
        }
      }
      return invalid(
          invoke, key,
          "element " + std::to_string(i) + " is not a byte (a whole number from 0 to 255)");
    }
    bytes.push_back(static_cast<std::uint8_t>(element.get<std::uint64_t>()));
  }
  return bytes;
}

inline web::Result<std::vector<std::uint8_t>> required_bytes(const Invoke& invoke,
                                                             std::string_view key) {
  auto found = invoke.args.find(key);
  if (found == invoke.args.end()) return invalid(invoke, key, "missing required key");
  return bytes_from(invoke, key, *found);
}

// The window a window or menu command is about: the one named by the argument `key` (as the page
// API sends it), or the calling web view's window when the page leaves it out or sends null.
inline web::Result<std::string> window_label(const Invoke& invoke, std::string_view key = "label") {
  auto label = optional_string(invoke, key);
  if (!label) return std::move(label).error();
  return label->value_or(invoke.webview.window_label);
}

// Likewise for web views.
inline web::Result<std::string> webview_label(const Invoke& invoke,
                                              std::string_view key = "label") {
  auto label = optional_string(invoke, key);
  if (!label) return std::move(label).error();
  return label->value_or(invoke.webview.label);
}

}  // namespace vex::app::command_args
