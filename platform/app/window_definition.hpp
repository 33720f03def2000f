// A window description: the framework's window keys, one field each, in declared order. The
// defaults are what the window reader gives a key that is left out.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/web/url.hpp"

namespace vex::app {

// "url": an external URL, a path within the application's content, or a URL of a custom protocol.
struct ExternalUrl {
  // Each URL form is its own struct, so WindowUrl's alternatives differ by type even though two of
  // them wrap the same web::Url.
  web::Url url;

  // Defaulted equality compares members. WindowDefinition's defaulted == below needs every member
  // type to be comparable.
  friend bool operator==(const ExternalUrl&, const ExternalUrl&) = default;
};
struct AppContentPath {
  std::filesystem::path path;

  friend bool operator==(const AppContentPath&, const AppContentPath&) = default;
};
struct CustomProtocolUrl {
  web::Url url;

  friend bool operator==(const CustomProtocolUrl&, const CustomProtocolUrl&) = default;
};
using WindowUrl = std::variant<AppContentPath, ExternalUrl, CustomProtocolUrl>;

// A margin applies when PreventOverflow holds this alternative rather than a plain switch; both
// dimensions default to 0.
struct OverflowMargin {
  double width = 0;
  double height = 0;

  friend bool operator==(const OverflowMargin&, const OverflowMargin&) = default;
};
using PreventOverflow = std::variant<bool, OverflowMargin>;

// A one-byte underlying type keeps each of these enums small inside WindowDefinition.
enum class WindowTheme : std::uint8_t { light, dark };
enum class TitleBarStyle : std::uint8_t { visible, transparent, overlay };
enum class BackgroundThrottling : std::uint8_t { disabled, suspend, throttle };
// The first value is named default_style because default is a C++ keyword.
enum class ScrollBarStyle : std::uint8_t { default_style, fluent_overlay };

struct LogicalPosition {
  double x = 0;
  double y = 0;

  friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

// color is spelled as std::array rather than Color, because the Color alias is declared below this
// struct.
struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<std::array<std::uint8_t, 4>> color;

  friend bool operator==(const WindowEffects&, const WindowEffects&) = default;
};

// Red, green, blue, alpha.
using Color = std::array<std::uint8_t, 4>;

// The title a window gets when its definition sets none, copied into each WindowDefinition.
inline constexpr const char* default_window_title = "VEXLORA desktop application";

struct WindowDefinition {
  // The trailing numbers count the window keys in declared order, and the last must equal
  // window_definition_key_count.
  std::string label = "main";                                         // 1
  bool create = true;                                                 // 2
  // The default url is a path within the application's content, not an external URL.
  WindowUrl url = AppContentPath{"index.html"};                       // 3
  std::optional<std::string> user_agent;                              // 4
  bool drag_drop_enabled = true;                                      // 5
  bool center = false;                                                // 6
  // x and y are separate optionals, so either may be given without the other.
  std::optional<double> x;                                            // 7
  std::optional<double> y;                                            // 8
  // The default size is 800 by 600.
  double width = 800;                                                 // 9
  double height = 600;                                                // 10
  std::optional<double> min_width;                                    // 11
  std::optional<double> min_height;                                   // 12
  std::optional<double> max_width;                                    // 13
  std::optional<double> max_height;                                   // 14
  // This optional sits around a variant, so a key left out stays distinct from an explicit false.
  std::optional<PreventOverflow> prevent_overflow;                    // 15
  bool resizable = true;                                              // 16
  bool maximizable = true;                                            // 17
  bool minimizable = true;                                            // 18
  bool closable = true;                                               // 19
  std::string title = default_window_title;                           // 20
  bool fullscreen = false;                                            // 21
  bool focus = true;                                                  // 22
  bool focusable = true;                                              // 23
  bool transparent = false;                                           // 24
  bool maximized = false;                                             // 25
  bool visible = true;                                                // 26
  bool decorations = true;                                            // 27
  bool always_on_bottom = false;                                      // 28
  bool always_on_top = false;                                         // 29
  bool visible_on_all_workspaces = false;                             // 30
  bool content_protected = false;                                     // 31
  bool skip_taskbar = false;                                          // 32
  std::optional<std::string> window_classname;                        // 33
  std::optional<WindowTheme> theme;                                   // 34
  TitleBarStyle title_bar_style = TitleBarStyle::visible;             // 35
  std::optional<LogicalPosition> traffic_light_position;              // 36
  bool hidden_title = false;                                          // 37
  bool accept_first_mouse = false;                                    // 38
  std::optional<std::string> tabbing_identifier;                      // 39
  std::optional<std::string> additional_browser_args;                 // 40
  bool shadow = true;                                                 // 41
  std::optional<WindowEffects> window_effects;                        // 42
  bool incognito = false;                                             // 43
  std::optional<std::string> parent;                                  // 44
  std::optional<web::Url> proxy_url;                                  // 45
  bool zoom_hotkeys_enabled = false;                                  // 46
  bool browser_extensions_enabled = false;                            // 47
  bool use_https_scheme = false;                                      // 48
  // Three states: unset, explicitly on, and explicitly off.
  std::optional<bool> devtools;                                       // 49
  std::optional<Color> background_color;                              // 50
  std::optional<BackgroundThrottling> background_throttling;          // 51
  bool javascript_disabled = false;                                   // 52
  bool allow_link_preview = true;                                     // 53
  bool disable_input_accessory_view = false;                          // 54
  std::optional<std::filesystem::path> data_directory;                // 55
  // An identifier of exactly 16 bytes when present.
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;  // 56
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::default_style;    // 57

  // Compares all 57 fields in declared order, so any field added later must have a usable ==.
  friend bool operator==(const WindowDefinition&, const WindowDefinition&) = default;
};

// Kept equal to the numbered fields above by hand. Adding a key means numbering its field and
// raising this count.
inline constexpr int window_definition_key_count = 57;

// An owned path from its text, as written (no normalisation, nothing read from the file system).
std::filesystem::path path_from_text(std::string_view text);

}  // namespace vex::app
