// The description of a native menu that the platform hands to its backend: a plain tree of values,
// built afresh from the page's live menu resources (menu_resources.hpp) each time a menu is shown
// or installed. A backend keeps no reference into it once its call returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/application_context.hpp"
#include "platform/web/result.hpp"

namespace vex::app {

// Items whose action the backend carries out itself: edit commands on the window's page, window
// actions, the about box, quitting. A backend shows no item for an action its desktop does not
// have (hide, hide_others, show_all, services and bring_all_to_front belong to another desktop's
// application menu).
enum class PredefinedMenuItem : std::uint8_t {
  separator,
  copy,
  cut,
  paste,
  select_all,
  undo,
  redo,
  minimize,
  maximize,
  fullscreen,
  hide,
  hide_others,
  show_all,
  close_window,
  quit,
  about,
  services,
  bring_all_to_front
};

// The page's names of the predefined items ("Separator", "Copy", "SelectAll", "CloseWindow", ...).
std::optional<PredefinedMenuItem> parse_predefined_menu_item(std::string_view name);
std::string_view predefined_menu_item_name(PredefinedMenuItem item);
// The text an item shows when the page gives none ("Copy", "Select All", "Quit", ...).
std::string default_predefined_text(PredefinedMenuItem item);

// A keyboard shortcut as the page writes it: modifiers and one key joined by "+", as in
// "CmdOrCtrl+Shift+S". Modifier names are case-insensitive: "Ctrl"/"Control", "CmdOrCtrl" and its
// spellings (Control on this desktop), "Shift", "Alt"/"Option", "Super"/"Cmd"/"Command"/"Meta".
// The key is a letter, a digit, "F1" to "F24", one of the named keys below, or one punctuation
// character, and is kept in the canonical spelling:
//   letters "A".."Z", digits "0".."9", "F1".."F24", "Enter", "Space", "Tab", "Backspace", "Delete",
//   "Escape", "Insert", "Home", "End", "PageUp", "PageDown", "Up", "Down", "Left", "Right", "Plus",
//   "Minus", "Equal", "Comma", "Period", "Slash", "Backslash", "Semicolon", "Quote", "Backquote",
//   "BracketLeft", "BracketRight".
struct Accelerator {
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  std::string key;
  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

web::Result<Accelerator> parse_accelerator(std::string_view text);
// The canonical text ("Ctrl+Shift+S").
std::string accelerator_text(const Accelerator& accelerator);

// What the about box of a predefined "About" item shows; every field may be left out.
struct AboutMetadata {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> comments;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> website_label;
  std::vector<std::string> authors;
};

struct MenuItemSpec {
  enum class Kind : std::uint8_t { normal, check, icon, submenu, predefined };
  Kind kind = Kind::normal;
  std::string id;    // reported to the activation callback
  std::string text;  // "&" marks the mnemonic letter, "&&" is a literal "&"
  bool enabled = true;
  bool checked = false;                    // check items
  std::optional<Accelerator> accelerator;  // all but submenus
  std::optional<IconImage> icon;           // icon items and submenus; owns its pixels
  std::vector<MenuItemSpec> items;         // submenus
  PredefinedMenuItem predefined = PredefinedMenuItem::separator;  // predefined items
  std::optional<AboutMetadata> about;                             // predefined "About"
};

struct MenuSpec {
  std::string id;
  std::vector<MenuItemSpec> items;
};

}  // namespace vex::app
