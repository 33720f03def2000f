/*
 * Maps names given by the page to menu values. Predefined menu items are looked up by exact name
 * in a fixed table. Accelerator strings such as "Ctrl+Shift+K" are split into modifier flags and a
 * canonical key name. accelerator_text writes an accelerator back in a fixed modifier order. Every
 * key name that canonical_key produces is also one it accepts, so the text of a parsed accelerator
 * parses to the same accelerator.
 */
#include "platform/app/menu_model.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace vex::app {

namespace {

struct PredefinedName {
  PredefinedMenuItem item;
  std::string_view name;  // the page's name
  std::string_view text;  // the default text
};

// Lookups by name or by item scan these 18 entries in order; a name must match exactly, case
// included.
constexpr std::array<PredefinedName, 18> predefined_names{{
    {PredefinedMenuItem::separator, "Separator", ""},
    {PredefinedMenuItem::copy, "Copy", "&Copy"},
    {PredefinedMenuItem::cut, "Cut", "Cu&t"},
    {PredefinedMenuItem::paste, "Paste", "&Paste"},
    {PredefinedMenuItem::select_all, "SelectAll", "Select &All"},
    {PredefinedMenuItem::undo, "Undo", "&Undo"},
    {PredefinedMenuItem::redo, "Redo", "&Redo"},
    {PredefinedMenuItem::minimize, "Minimize", "&Minimize"},
    {PredefinedMenuItem::maximize, "Maximize", "Ma&ximize"},
    {PredefinedMenuItem::fullscreen, "Fullscreen", "Toggle &Full Screen"},
    {PredefinedMenuItem::hide, "Hide", "Hide"},
    {PredefinedMenuItem::hide_others, "HideOthers", "Hide Others"},
    {PredefinedMenuItem::show_all, "ShowAll", "Show All"},
    {PredefinedMenuItem::close_window, "CloseWindow", "C&lose Window"},
    {PredefinedMenuItem::quit, "Quit", "&Quit"},
    {PredefinedMenuItem::about, "About", "&About"},
    {PredefinedMenuItem::services, "Services", "Services"},
    {PredefinedMenuItem::bring_all_to_front, "BringAllToFront", "Bring All to Front"},
}};

// ASCII case-insensitive equality; the unsigned char casts keep tolower defined for bytes above
// 127.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Named keys: the spellings accepted (compared without case) and the canonical name.
struct KeyName {
  std::string_view spelling;
  std::string_view canonical;
};

// Spellings match without case, so "esc", "ESC" and "Escape" all give "Escape". Every canonical
// name is also a spelling here, which lets accelerator_text output parse again.
constexpr std::array<KeyName, 46> key_names{{
    {"Enter", "Enter"},
    {"Return", "Enter"},
    {"Space", "Space"},
    {"Tab", "Tab"},
    {"Backspace", "Backspace"},
    {"Delete", "Delete"},
    {"Del", "Delete"},
    {"Escape", "Escape"},
    {"Esc", "Escape"},
    {"Insert", "Insert"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "PageUp"},
    {"PageDown", "PageDown"},
    {"Up", "Up"},
    {"ArrowUp", "Up"},
    {"Down", "Down"},
    {"ArrowDown", "Down"},
    {"Left", "Left"},
    {"ArrowLeft", "Left"},
    {"Right", "Right"},
    {"ArrowRight", "Right"},
    {"Plus", "Plus"},
    {"Minus", "Minus"},
    {"Equal", "Equal"},
    {"Comma", "Comma"},
    {"Period", "Period"},
    {"Slash", "Slash"},
    {"Backslash", "Backslash"},
    {"Semicolon", "Semicolon"},
    {"Quote", "Quote"},
    {"Backquote", "Backquote"},
    {"BracketLeft", "BracketLeft"},
    {"BracketRight", "BracketRight"},
    // One punctuation character for the key of that character.
    {"+", "Plus"},
    {"-", "Minus"},
    {"=", "Equal"},
    {",", "Comma"},
    {".", "Period"},
    {"/", "Slash"},
    {"\\", "Backslash"},
    {";", "Semicolon"},
    {"'", "Quote"},
    {"`", "Backquote"},
    {"[", "BracketLeft"},
    {"]", "BracketRight"},
}};

// Examples: "KeyA" and "a" give "A", "Digit1" gives "1", "f5" gives "F5", "esc" gives "Escape".
// The "Key" and "Digit" prefixes must have the case shown.
std::optional<std::string> canonical_key(std::string_view key) {
  if (key.empty()) return std::nullopt;
  // "KeyA" and "Digit1" (the web's key codes) stand for "A" and "1".
  if (key.size() == 4 && key.starts_with("Key") && std::isalpha(static_cast<unsigned char>(key[3])))
    key = key.substr(3);
  if (key.size() == 6 && key.starts_with("Digit") &&
      std::isdigit(static_cast<unsigned char>(key[5])))
    key = key.substr(5);
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) {
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))));
  }
  // Only "F" followed by one or two digits, with no leading zero and a value from 1 to 24, counts.
  // "F0", "F05" and "F25" fail here and, not being in key_names, end as unknown keys. The number
  // is built even from non-digits, but `digits` then discards it.
  if (key.size() >= 2 && key.size() <= 3 && (key[0] == 'F' || key[0] == 'f')) {
    int number = 0;
    bool digits = true;
    for (char c : key.substr(1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) digits = false;
      number = number * 10 + (c - '0');
    }
    if (digits && key[1] != '0' && number >= 1 && number <= 24)
      return std::string("F").append(std::to_string(number));
  }
  for (const auto& name : key_names) {
    if (iequals(name.spelling, key)) return std::string(name.canonical);
  }
  return std::nullopt;
}

}  // namespace

std::optional<PredefinedMenuItem> parse_predefined_menu_item(std::string_view name) {
  for (const auto& entry : predefined_names) {
    if (entry.name == name) return entry.item;
  }
  return std::nullopt;
}

std::string_view predefined_menu_item_name(PredefinedMenuItem item) {
  for (const auto& entry : predefined_names) {
    if (entry.item == item) return entry.name;
  }
  // An item without an entry yields an empty name; default_predefined_text likewise yields empty
  // text, which is also the separator's text.
  return {};
}

std::string default_predefined_text(PredefinedMenuItem item) {
  for (const auto& entry : predefined_names) {
    if (entry.item == item) return std::string(entry.text);
  }
  return {};
}

web::Result<Accelerator> parse_accelerator(std::string_view text) {
  auto invalid = [&](std::string_view why) {
    return web::make_error("invalid accelerator `" + std::string(text) + "`: " + std::string(why));
  };
  if (text.empty()) return invalid("empty");
  Accelerator accelerator;
  std::string_view rest = text;
  // Every "+"-separated token but the last is a modifier. A key "+" is written "Plus", or as a
  // trailing "+" after a separator ("Ctrl++").
  for (;;) {
    auto plus = rest.find('+');
    // A "+" that is the last character is the key, not a separator. "Ctrl++" takes "Ctrl" and then
    // stops at the remaining "+", and a lone "+" is the key itself. "Ctrl+" stops with rest
    // "Ctrl+", which canonical_key rejects.
    if (plus == std::string_view::npos || plus + 1 == rest.size()) break;
    // "++" reaches this check: its first "+" is not the last character, so it is read as an empty
    // modifier.
    if (plus == 0) return invalid("empty modifier");
    std::string_view modifier = rest.substr(0, plus);
    rest = rest.substr(plus + 1);
    bool* flag = nullptr;
    // The CmdOrCtrl family sets the same flag as Ctrl, while Cmd and Command set super.
    if (iequals(modifier, "Ctrl") || iequals(modifier, "Control") ||
        iequals(modifier, "CmdOrCtrl") || iequals(modifier, "CommandOrControl") ||
        iequals(modifier, "CmdOrControl") || iequals(modifier, "CommandOrCtrl")) {
      flag = &accelerator.control;
    } else if (iequals(modifier, "Shift")) {
      flag = &accelerator.shift;
    } else if (iequals(modifier, "Alt") || iequals(modifier, "Option")) {
      flag = &accelerator.alt;
    } else if (iequals(modifier, "Super") || iequals(modifier, "Cmd") ||
               iequals(modifier, "Command") || iequals(modifier, "Meta")) {
      flag = &accelerator.super;
    } else {
      return invalid("unknown modifier `" + std::string(modifier) + "`");
    }
    // Duplicates are caught per flag, not per spelling: "Ctrl+Control+A" fails as given twice.
    if (*flag) return invalid("modifier `" + std::string(modifier) + "` given twice");
    *flag = true;
  }
  auto key = canonical_key(rest);
  if (!key) return invalid(std::string("unknown key `").append(rest).append("`"));
  accelerator.key = std::move(*key);
  return accelerator;
}

// Modifiers come out in a fixed order, whatever order they were parsed in: "Shift+ctrl+esc" gives
// "Ctrl+Shift+Escape".
std::string accelerator_text(const Accelerator& accelerator) {
  std::string text;
  if (accelerator.control) text += "Ctrl+";
  if (accelerator.shift) text += "Shift+";
  if (accelerator.alt) text += "Alt+";
  if (accelerator.super) text += "Super+";
  return text + accelerator.key;
}

}  // namespace vex::app
