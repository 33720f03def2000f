/*
 * Turns a JSON window description into a WindowDefinition, and works out the address a window
 * opens. read_window_definition walks the object's members and looks each name up in a table that
 * ties a camelCase name and its other spellings to one reader function. That reader checks the
 * value and writes one field of the definition. Small converters for flags, finite numbers, texts,
 * bytes, colours, enumerations and fixed-key objects build error messages that name the key as
 * spelt, and the first error ends the read. resolve_window_url then turns the stored url
 * alternative into a string, joining content paths onto the front-end URL.
 */
#include "platform/app/window_reader.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "platform/web/url.hpp"

namespace vex::app {

namespace {

using web::Error;
using web::Result;
using Definition = WindowDefinition;

// ---- values ---------------------------------------------------------------------------------

Error wrong_type(std::string_view key, std::string_view expected, const Json& value) {
  // The message names the key as spelt in the input, what was expected and the JSON type found,
  // e.g. "invalid window key `width`: expected a number, found string".
  return web::make_error("invalid window key `" + std::string(key) + "`: expected " +
                         std::string(expected) + ", found " + value.type_name());
}

// For a value of the right JSON type whose content is rejected; the problem text follows the key.
Error invalid_value(std::string_view key, std::string_view problem) {
  return web::make_error("invalid window key `" + std::string(key) + "`: " + std::string(problem));
}

// Only JSON booleans pass; values such as 0 or "true" are reported as the wrong type, not
// converted.
Result<bool> as_flag(const Json& value, std::string_view key) {
  if (!value.is_boolean()) return wrong_type(key, "true or false", value);
  return value.get<bool>();
}

// Any JSON number, integer or floating, is accepted and read as a double.
Result<double> as_number(const Json& value, std::string_view key) {
  if (!value.is_number()) return wrong_type(key, "a number", value);
  const double number = value.get<double>();
  // Rejects infinity and NaN, so sizes and positions stored from here are finite.
  if (!std::isfinite(number)) return invalid_value(key, "the number is not finite");
  return number;
}

Result<std::string> as_text(const Json& value, std::string_view key) {
  if (!value.is_string()) return wrong_type(key, "a text", value);
  return value.get<std::string>();
}

// Only integers pass the type check. The range check depends on how the JSON value holds the
// integer: an unsigned one is compared only against 255, a signed one also against 0. Example: -1
// fails the lower bound, 300 fails the upper and 200 passes.
Result<std::uint8_t> as_byte(const Json& value, std::string_view key) {
  if (!value.is_number_integer()) return wrong_type(key, "a whole number from 0 to 255", value);
  if (value.is_number_unsigned()
          ? value.get<std::uint64_t>() > 255
          : (value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 255)) {
    // dump() shows the offending number as it appears in JSON, e.g. 300.
    return invalid_value(key, "expected a whole number from 0 to 255, found " + value.dump());
  }
  // After the range check the value lies in 0..255, so reading it as a signed 64-bit integer and
  // narrowing keeps the same number.
  return static_cast<std::uint8_t>(value.get<std::int64_t>());
}

// Reads the members of an object that has a fixed set of keys; an unknown member is an error.
template <std::size_t N>
Result<std::array<const Json*, N>> object_members(const Json& value, std::string_view key,
                                                  const std::array<std::string_view, N>& names) {
  // A non-object is reported as the wrong type before any member is looked at.
  if (!value.is_object()) return wrong_type(key, "an object", value);
  // Value-initialised to null pointers, so a member that is absent stays nullptr and the caller
  // decides whether it was required.
  std::array<const Json*, N> members{};
  // Each member name is found by a linear search of the fixed list; the index found is the slot
  // the member goes into, so callers read members by position in their names array.
  for (const auto& [name, member] : value.items()) {
    std::size_t i = 0;
    while (i < N && names[i] != name) ++i;
    // An unknown member fails the whole object, so a misspelt "heigth" is reported rather than
    // ignored.
    if (i == N) return invalid_value(key, "unknown member `" + name + "`");
    // A member given as null is left as nullptr, exactly like one left out.
    if (!member.is_null()) members[i] = &member;
  }
  return members;
}

// Builds the dotted key used in nested error messages, e.g. "backgroundColor" and "red" give
// "backgroundColor.red".
std::string member_key(std::string_view key, std::string_view member) {
  return std::string(key) + "." + std::string(member);
}

// Maps one hex digit of either case to 0..15 and anything else to -1; as_color tests for -1 to
// reject a text.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#rgb", "#rrggbb", "#rrggbbaa", or {"red", "green", "blue", "alpha"}.
Result<Color> as_color(const Json& value, std::string_view key) {
  // The text form.
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    // Skips the leading character only when there is one, so an empty text gives an empty view
    // instead of an out-of-range substr; the empty text is then rejected below.
    const std::string_view digits = std::string_view(text).substr(text.empty() ? 0 : 1);
    // Accepts only '#' followed by exactly 3, 6 or 8 characters; "#abcd", with four, fails here.
    if (text.empty() || text[0] != '#' ||
        (digits.size() != 3 && digits.size() != 6 && digits.size() != 8)) {
      return invalid_value(
          key, "expected \"#rgb\", \"#rrggbb\" or \"#rrggbbaa\", found \"" + text + "\"");
    }
    // Every digit is checked before any conversion, so the conversion loops below never meet -1.
    for (char c : digits) {
      if (hex_digit(c) < 0)
        return invalid_value(key, "`" + text + "` holds a character that is not a hex digit");
    }
    // Alpha starts at 255, which the three- and six-digit forms never overwrite.
    Color color{0, 0, 0, 255};
    // Short form: each digit stands for a repeated pair, which is the digit times 17; "#f80" gives
    // red 15*17=255, green 8*17=136, blue 0.
    if (digits.size() == 3) {
      for (std::size_t i = 0; i < 3; ++i)
        color[i] = static_cast<std::uint8_t>(hex_digit(digits[i]) * 17);
    } else {
      // Pairs of digits become bytes in the order red, green, blue, then alpha for eight digits:
      // "#ff000080" gives 255, 0, 0, 128. Six digits fill three channels and leave alpha at 255.
      for (std::size_t i = 0; i < digits.size() / 2; ++i) {
        color[i] =
            static_cast<std::uint8_t>(hex_digit(digits[2 * i]) * 16 + hex_digit(digits[2 * i + 1]));
      }
    }
    return color;
  }
  // Object form: red, green and blue are required and alpha is optional, each read by as_byte
  // under a dotted key such as "backgroundColor.red".
  if (value.is_object()) {
    static constexpr std::array<std::string_view, 4> names = {"red", "green", "blue", "alpha"};
    auto members = object_members(value, key, names);
    if (!members) return std::move(members).error();
    Color color{0, 0, 0, 255};
    for (std::size_t i = 0; i < names.size(); ++i) {
      const Json* member = (*members)[i];
      if (member == nullptr) {
        if (i == 3) continue;  // opaque
        return invalid_value(key, "missing member `" + std::string(names[i]) + "`");
      }
      auto byte = as_byte(*member, member_key(key, names[i]));
      if (!byte) return std::move(byte).error();
      color[i] = *byte;
    }
    return color;
  }
  return wrong_type(key, "a hex colour text or an object with red, green, blue and alpha", value);
}

// Matches the text exactly and case-sensitively against a fixed name/value table. On a miss it
// lists every accepted name in table order, e.g. unknown value "dim", expected one of "light",
// "dark".
template <class Enum, std::size_t N>
Result<Enum> as_enum(const Json& value, std::string_view key,
                     const std::array<std::pair<std::string_view, Enum>, N>& names) {
  if (!value.is_string()) return wrong_type(key, "a text", value);
  const std::string text = value.get<std::string>();
  for (const auto& [name, member] : names) {
    if (name == text) return member;
  }
  // Puts a comma before each name after the first, and each name in quotes.
  std::string expected;
  for (const auto& [name, member] : names)
    expected += (expected.empty() ? "\"" : ", \"") + std::string(name) + "\"";
  return invalid_value(key, "unknown value \"" + text + "\", expected one of " + expected);
}

// Accepted spellings for each enumeration; their order here is the order shown in error messages.
constexpr std::array<std::pair<std::string_view, WindowTheme>, 2> theme_names = {
    {{"light", WindowTheme::light}, {"dark", WindowTheme::dark}}};
constexpr std::array<std::pair<std::string_view, TitleBarStyle>, 3> title_bar_style_names = {
    {{"visible", TitleBarStyle::visible},
     {"transparent", TitleBarStyle::transparent},
     {"overlay", TitleBarStyle::overlay}}};
constexpr std::array<std::pair<std::string_view, BackgroundThrottling>, 3>
    background_throttling_names = {{{"disabled", BackgroundThrottling::disabled},
                                    {"suspend", BackgroundThrottling::suspend},
                                    {"throttle", BackgroundThrottling::throttle}}};
constexpr std::array<std::pair<std::string_view, ScrollBarStyle>, 2> scroll_bar_style_names = {
    {{"default", ScrollBarStyle::default_style},
     {"fluentOverlay", ScrollBarStyle::fluent_overlay}}};

// ---- one reader per kind of key ---------------------------------------------------------------

using KeyReader = Result<void> (*)(const Json& value, std::string_view key, Definition& definition);

// Generic readers, one instantiation per field: the template argument is the WindowDefinition
// member to write. This lets the key table bind a key to its field with no hand-written function.
// A failed conversion returns its error before the field is touched.
template <bool Definition::*Field>
Result<void> read_flag(const Json& value, std::string_view key, Definition& definition) {
  auto flag = as_flag(value, key);
  if (!flag) return std::move(flag).error();
  definition.*Field = *flag;
  return {};
}

// As read_flag, but for an optional field: a value read here fills the optional. A null value
// never reaches this reader and so keeps the default.
template <std::optional<bool> Definition::*Field>
Result<void> read_optional_flag(const Json& value, std::string_view key, Definition& definition) {
  auto flag = as_flag(value, key);
  if (!flag) return std::move(flag).error();
  definition.*Field = *flag;
  return {};
}

// Stores any finite number; no range such as positive sizes is checked here.
template <double Definition::*Field>
Result<void> read_number(const Json& value, std::string_view key, Definition& definition) {
  auto number = as_number(value, key);
  if (!number) return std::move(number).error();
  definition.*Field = *number;
  return {};
}

// A finite number fills the optional; null keeps the default as for the other readers.
template <std::optional<double> Definition::*Field>
Result<void> read_optional_number(const Json& value, std::string_view key, Definition& definition) {
  auto number = as_number(value, key);
  if (!number) return std::move(number).error();
  definition.*Field = *number;
  return {};
}

// The converted text is moved into the field; an empty text is accepted.
template <std::string Definition::*Field>
Result<void> read_text(const Json& value, std::string_view key, Definition& definition) {
  auto text = as_text(value, key);
  if (!text) return std::move(text).error();
  definition.*Field = std::move(*text);
  return {};
}

// A text, even an empty one, fills the optional.
template <std::optional<std::string> Definition::*Field>
Result<void> read_optional_text(const Json& value, std::string_view key, Definition& definition) {
  auto text = as_text(value, key);
  if (!text) return std::move(text).error();
  definition.*Field = std::move(*text);
  return {};
}

// A text that web::parse_url accepts becomes ExternalUrl when its scheme is http or https, and
// CustomProtocolUrl for any other scheme. Text the parser rejects becomes an AppContentPath, so a
// relative text like "pages/a.html" is not an error here; only a non-text value fails.
Result<void> read_url(const Json& value, std::string_view key, Definition& definition) {
  auto text = as_text(value, key);
  if (!text) return std::move(text).error();
  if (auto url = web::parse_url(*text)) {
    const std::string_view scheme = url->scheme();
    if (scheme == "http" || scheme == "https") {
      definition.url = ExternalUrl{std::move(*url)};
    } else {
      definition.url = CustomProtocolUrl{std::move(*url)};
    }
  } else {
    definition.url = AppContentPath{path_from_text(*text)};
  }
  return {};
}

// Accepts a boolean or an object with both width and height, and stores whichever form was given
// in PreventOverflow.
Result<void> read_prevent_overflow(const Json& value, std::string_view key,
                                   Definition& definition) {
  if (value.is_boolean()) {
    definition.prevent_overflow = PreventOverflow{value.get<bool>()};
    return {};
  }
  if (!value.is_object())
    return wrong_type(key, "true, false or an object with width and height", value);
  static constexpr std::array<std::string_view, 2> names = {"width", "height"};
  auto members = object_members(value, key, names);
  if (!members) return std::move(members).error();
  OverflowMargin margin;
  // The loop index selects the field: 0 writes width and 1 writes height, following the order of
  // names.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if ((*members)[i] == nullptr)
      return invalid_value(key, "missing member `" + std::string(names[i]) + "`");
    auto number = as_number(*(*members)[i], member_key(key, names[i]));
    if (!number) return std::move(number).error();
    (i == 0 ? margin.width : margin.height) = *number;
  }
  definition.prevent_overflow = PreventOverflow{margin};
  return {};
}

Result<void> read_theme(const Json& value, std::string_view key, Definition& definition) {
  auto theme = as_enum(value, key, theme_names);
  if (!theme) return std::move(theme).error();
  definition.theme = *theme;
  return {};
}

Result<void> read_title_bar_style(const Json& value, std::string_view key, Definition& definition) {
  auto style = as_enum(value, key, title_bar_style_names);
  if (!style) return std::move(style).error();
  definition.title_bar_style = *style;
  return {};
}

// Only the object form is accepted, and both x and y must be finite numbers, e.g. {"x": 12, "y":
// 18}.
Result<void> read_traffic_light_position(const Json& value, std::string_view key,
                                         Definition& definition) {
  static constexpr std::array<std::string_view, 2> names = {"x", "y"};
  auto members = object_members(value, key, names);
  if (!members) return std::move(members).error();
  LogicalPosition position;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if ((*members)[i] == nullptr)
      return invalid_value(key, "missing member `" + std::string(names[i]) + "`");
    auto number = as_number(*(*members)[i], member_key(key, names[i]));
    if (!number) return std::move(number).error();
    (i == 0 ? position.x : position.y) = *number;
  }
  definition.traffic_light_position = position;
  return {};
}

// Every member is optional, and one left out keeps WindowEffects' default. The struct is built
// locally and assigned only after each member given has passed, so a failure leaves the
// definition's window_effects as it was.
Result<void> read_window_effects(const Json& value, std::string_view key, Definition& definition) {
  static constexpr std::array<std::string_view, 4> names = {"effects", "state", "radius", "color"};
  auto members = object_members(value, key, names);
  if (!members) return std::move(members).error();
  WindowEffects effects;
  if (const Json* list = (*members)[0]) {
    const std::string list_key = member_key(key, "effects");
    if (!list->is_array()) return wrong_type(list_key, "a list of texts", *list);
    // Each element must be a text. A bad element's error names the list key, not the element's
    // position.
    for (const Json& effect : *list) {
      auto text = as_text(effect, list_key);
      if (!text) return std::move(text).error();
      effects.effects.push_back(std::move(*text));
    }
  }
  if (const Json* state = (*members)[1]) {
    auto text = as_text(*state, member_key(key, "state"));
    if (!text) return std::move(text).error();
    effects.state = std::move(*text);
  }
  if (const Json* radius = (*members)[2]) {
    auto number = as_number(*radius, member_key(key, "radius"));
    if (!number) return std::move(number).error();
    effects.radius = *number;
  }
  if (const Json* color = (*members)[3]) {
    auto parsed = as_color(*color, member_key(key, "color"));
    if (!parsed) return std::move(parsed).error();
    effects.color = *parsed;
  }
  definition.window_effects = std::move(effects);
  return {};
}

// Unlike "url", text that does not parse as a URL is an error here, and the message carries the
// parser's own description.
Result<void> read_proxy_url(const Json& value, std::string_view key, Definition& definition) {
  auto text = as_text(value, key);
  if (!text) return std::move(text).error();
  auto url = web::parse_url(*text);
  if (!url) return invalid_value(key, "`" + *text + "` is not a URL: " + url.error().description);
  definition.proxy_url = std::move(*url);
  return {};
}

Result<void> read_background_color(const Json& value, std::string_view key,
                                   Definition& definition) {
  auto color = as_color(value, key);
  if (!color) return std::move(color).error();
  definition.background_color = *color;
  return {};
}

Result<void> read_background_throttling(const Json& value, std::string_view key,
                                        Definition& definition) {
  auto throttling = as_enum(value, key, background_throttling_names);
  if (!throttling) return std::move(throttling).error();
  definition.background_throttling = *throttling;
  return {};
}

// The text goes to path_from_text with no further checks in this reader.
Result<void> read_data_directory(const Json& value, std::string_view key, Definition& definition) {
  auto text = as_text(value, key);
  if (!text) return std::move(text).error();
  definition.data_directory = path_from_text(*text);
  return {};
}

// Exactly 16 elements, each a byte; 15 or 17 elements fail with the count found. A bad element's
// error names the whole key, not the element's position.
Result<void> read_data_store_identifier(const Json& value, std::string_view key,
                                        Definition& definition) {
  if (!value.is_array()) return wrong_type(key, "a list of 16 numbers from 0 to 255", value);
  if (value.size() != 16) {
    return invalid_value(key, "expected 16 numbers, found " + std::to_string(value.size()));
  }
  std::array<std::uint8_t, 16> identifier{};
  for (std::size_t i = 0; i < identifier.size(); ++i) {
    auto byte = as_byte(value[i], key);
    if (!byte) return std::move(byte).error();
    identifier[i] = *byte;
  }
  definition.data_store_identifier = identifier;
  return {};
}

Result<void> read_scroll_bar_style(const Json& value, std::string_view key,
                                   Definition& definition) {
  auto style = as_enum(value, key, scroll_bar_style_names);
  if (!style) return std::move(style).error();
  definition.scroll_bar_style = *style;
  return {};
}

// ---- the keys
// -------------------------------------------------------------------------------------

struct WindowKey {
  std::string_view name;                    // camelCase
  std::array<std::string_view, 2> aliases;  // other spellings; empty when none
  KeyReader read;
};

// The position of an entry in this table is also its slot in read_window_definition's seen array,
// which is sized by the same count.
constexpr std::array<WindowKey, window_definition_key_count> window_keys = {{
    {"label", {}, read_text<&Definition::label>},
    {"create", {}, read_flag<&Definition::create>},
    {"url", {}, read_url},
    {"userAgent", {"user-agent"}, read_optional_text<&Definition::user_agent>},
    {"dragDropEnabled", {"drag-drop-enabled"}, read_flag<&Definition::drag_drop_enabled>},
    {"center", {}, read_flag<&Definition::center>},
    {"x", {}, read_optional_number<&Definition::x>},
    {"y", {}, read_optional_number<&Definition::y>},
    {"width", {}, read_number<&Definition::width>},
    {"height", {}, read_number<&Definition::height>},
    {"minWidth", {"min-width"}, read_optional_number<&Definition::min_width>},
    {"minHeight", {"min-height"}, read_optional_number<&Definition::min_height>},
    {"maxWidth", {"max-width"}, read_optional_number<&Definition::max_width>},
    {"maxHeight", {"max-height"}, read_optional_number<&Definition::max_height>},
    {"preventOverflow", {"prevent-overflow"}, read_prevent_overflow},
    {"resizable", {}, read_flag<&Definition::resizable>},
    {"maximizable", {}, read_flag<&Definition::maximizable>},
    {"minimizable", {}, read_flag<&Definition::minimizable>},
    {"closable", {}, read_flag<&Definition::closable>},
    {"title", {}, read_text<&Definition::title>},
    {"fullscreen", {}, read_flag<&Definition::fullscreen>},
    {"focus", {}, read_flag<&Definition::focus>},
    {"focusable", {}, read_flag<&Definition::focusable>},
    {"transparent", {}, read_flag<&Definition::transparent>},
    {"maximized", {}, read_flag<&Definition::maximized>},
    {"visible", {}, read_flag<&Definition::visible>},
    {"decorations", {}, read_flag<&Definition::decorations>},
    {"alwaysOnBottom", {"always-on-bottom"}, read_flag<&Definition::always_on_bottom>},
    {"alwaysOnTop", {"always-on-top"}, read_flag<&Definition::always_on_top>},
    {"visibleOnAllWorkspaces",
     {"visible-on-all-workspaces"},
     read_flag<&Definition::visible_on_all_workspaces>},
    {"contentProtected", {"content-protected"}, read_flag<&Definition::content_protected>},
    {"skipTaskbar", {"skip-taskbar"}, read_flag<&Definition::skip_taskbar>},
    {"windowClassname", {}, read_optional_text<&Definition::window_classname>},
    {"theme", {}, read_theme},
    {"titleBarStyle", {"title-bar-style"}, read_title_bar_style},
    {"trafficLightPosition", {"traffic-light-position"}, read_traffic_light_position},
    {"hiddenTitle", {"hidden-title"}, read_flag<&Definition::hidden_title>},
    {"acceptFirstMouse", {"accept-first-mouse"}, read_flag<&Definition::accept_first_mouse>},
    {"tabbingIdentifier",
     {"tabbing-identifier"},
     read_optional_text<&Definition::tabbing_identifier>},
    {"additionalBrowserArgs",
     {"additional-browser-args"},
     read_optional_text<&Definition::additional_browser_args>},
    {"shadow", {}, read_flag<&Definition::shadow>},
    {"windowEffects", {"window-effects"}, read_window_effects},
    {"incognito", {}, read_flag<&Definition::incognito>},
    {"parent", {}, read_optional_text<&Definition::parent>},
    {"proxyUrl", {"proxy-url"}, read_proxy_url},
    {"zoomHotkeysEnabled", {"zoom-hotkeys-enabled"}, read_flag<&Definition::zoom_hotkeys_enabled>},
    {"browserExtensionsEnabled",
     {"browser-extensions-enabled"},
     read_flag<&Definition::browser_extensions_enabled>},
    {"useHttpsScheme", {"use-https-scheme"}, read_flag<&Definition::use_https_scheme>},
    {"devtools", {}, read_optional_flag<&Definition::devtools>},
    {"backgroundColor", {"background-color"}, read_background_color},
    {"backgroundThrottling", {"background-throttling"}, read_background_throttling},
    {"javascriptDisabled", {"javascript-disabled"}, read_flag<&Definition::javascript_disabled>},
    {"allowLinkPreview", {"allow-link-preview"}, read_flag<&Definition::allow_link_preview>},
    {"disableInputAccessoryView",
     {"disable-input-accessory-view", "disable_input_accessory_view"},
     read_flag<&Definition::disable_input_accessory_view>},
    {"dataDirectory", {"data-directory"}, read_data_directory},
    {"dataStoreIdentifier", {"data-store-identifier"}, read_data_store_identifier},
    {"scrollBarStyle", {"scroll-bar-style"}, read_scroll_bar_style},
}};

// Linear search over each entry's name and aliases. Empty alias slots are skipped, so they never
// match. The result points into the static table.
const WindowKey* find_window_key(std::string_view name) {
  for (const WindowKey& key : window_keys) {
    if (key.name == name) return &key;
    for (std::string_view alias : key.aliases) {
      if (!alias.empty() && alias == name) return &key;
    }
  }
  return nullptr;
}

}  // namespace

web::Result<WindowDefinition> read_window_definition(const Json& description) {
  if (!description.is_object()) {
    return web::make_error(std::string("invalid window description: expected an object, found ") +
                           description.type_name());
  }
  WindowDefinition definition;
  // For each table entry, keeps the spelling that set it. An empty view means not seen yet; this
  // holds because no name or alias that can match is empty.
  std::array<std::string_view, window_definition_key_count> seen{};  // spelling used, per key
  for (const auto& [name, value] : description.items()) {
    const WindowKey* key = find_window_key(name);
    if (key == nullptr) return web::make_error("unknown window key `" + name + "`");
    // Pointer subtraction gives the entry's index in window_keys.
    auto& spelling = seen[static_cast<std::size_t>(key - window_keys.data())];
    // Catches one key given under two spellings, e.g. "minWidth" and "min-width"; the message
    // gives both.
    if (!spelling.empty()) {
      return web::make_error("window key `" + std::string(key->name) + "` given twice, as `" +
                             std::string(spelling) + "` and as `" + name + "`");
    }
    spelling = name;                // a view into `description`, which outlives this loop
    // The spelling is recorded before this test, so a null still claims the key and a later second
    // spelling of it is an error.
    if (value.is_null()) continue;  // left out: the default stays
    // The first failing key ends the read; fields already written go only into the local
    // definition, which is dropped with the error.
    if (auto read = key->read(value, name, definition); !read) return std::move(read).error();
  }
  return definition;
}

web::Result<std::string> resolve_window_url(const WindowDefinition& definition,
                                            const FrontEndSource& front_end) {
  // External and custom-protocol URLs return their href as they stand; the front-end location is
  // not consulted.
  if (const auto* external = std::get_if<ExternalUrl>(&definition.url))
    return std::string(external->url.href());
  if (const auto* custom = std::get_if<CustomProtocolUrl>(&definition.url))
    return std::string(custom->url.href());
  // The remaining alternative must be AppContentPath. generic_string gives '/' separators, so the
  // path can be resolved as a relative URL.
  const std::string path = std::get<AppContentPath>(definition.url).path.generic_string();
  const auto* remote = std::get_if<RemoteUrl>(&front_end);
  // A content path can only be resolved when the front end is a RemoteUrl; any other kind of
  // source is an error.
  if (remote == nullptr) {
    return web::make_error("the window address `" + path +
                           "` is a content path, but the front-end location is not a URL");
  }
  // Only the exact text "index.html" maps to the front-end URL itself; "./index.html" or
  // "/index.html" is resolved below instead.
  if (path == "index.html") return std::string(remote->url.href());
  // Resolves the path against the front-end URL as base. With a base whose path is "/app/" and the
  // path "pages/a.html", the result keeps the base's origin with the path "/app/pages/a.html".
  auto joined = web::parse_url(path, &remote->url);
  if (!joined)
    return web::make_error("invalid window address `" + path + "`: " + joined.error().description);
  return std::string(joined->href());
}

}  // namespace vex::app
