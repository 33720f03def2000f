// The menu family through the bridge on the headless backend: building menus from the page's
// descriptions, editing them, showing them as popups and menu bars, activation reaching the page as
// an event, and argument checking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/events.hpp"
#include "platform/app/menu_model.hpp"
#include "tests/app/commands_test_app.hpp"

namespace vex::app {
namespace {

using commands_testing::CommandsApp;

class MenuCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test.built());
    listen_app_event(test.app(), "vexkit://menu-event", EventTarget{},
                     [this](Event event) { activated.push_back(Json::parse(event.payload)); });
  }
  // new {kind, options} -> the object as {rid, kind}
  Json make(const char* kind, const Json& options = nullptr) {
    // The "new" answer is a two-element array [rid, id]. make reshapes it into an object holding
    // rid, kind and id, so ref and target can build later arguments from one value.
    Json answer = test.value("menu", "new", {{"kind", kind}, {"options", options}});
    // EXPECT rather than ASSERT, so a bad shape is reported with the raw answer dumped and the
    // test carries on.
    EXPECT_TRUE(answer.is_array() && answer.size() == 2) << answer.dump();
    // kind is the one the caller asked for, not something read back from the answer.
    return Json{{"rid", answer[0]}, {"kind", kind}, {"id", answer[1]}};
  }
  // Gives the [rid, kind] pair that an items list uses to point at an existing object; for
  // example, ref(quit) is [quit's rid, "MenuItem"].
  static Json ref(const Json& object) { return Json::array({object["rid"], object["kind"]}); }
  // Adds rid and kind to a command's other arguments, overwriting any keys of the same name in
  // more. For example, target(menu, {{"id","deep"}}) gives {id: "deep", rid: menu's rid, kind:
  // "Menu"}.
  static Json target(const Json& object, Json more = Json::object()) {
    more["rid"] = object["rid"];
    more["kind"] = object["kind"];
    return more;
  }
  // The application whose backend, windows and bridge commands each test drives; every TEST_F gets
  // a fresh one.
  CommandsApp test;
  // Parsed payloads of menu events, in arrival order, filled by the listener set up in SetUp.
  std::vector<Json> activated;
};

// An items list may mix references to existing objects with inline descriptions. The kind of each
// inline entry is inferred from its keys, as the checks below show.
TEST_F(MenuCommandTest, BuildsAMenuFromItsDescription) {
  Json quit = make("MenuItem", {{"id", "quit"}, {"text", "&Quit"}, {"accelerator", "CmdOrCtrl+Q"}});
  // Inline entries: a description with "checked" becomes a Check, {"item":"Separator"} a
  // Predefined, and one with its own "items" a Submenu.
  Json menu = make(
      "Menu",
      {{"id", "root"},
       {"items",
        {ref(quit),
         {{"id", "dark"}, {"text", "Dark mode"}, {"checked", true}},
         {{"item", "Separator"}},
         {{"id", "more"}, {"text", "More"}, {"items", {{{"id", "deep"}, {"text", "Deep"}}}}}}}});
  EXPECT_EQ(menu["id"], "root");
  // Each entry of the items answer is a [rid, id, kind] triple.
  Json items = test.value("menu", "items", target(menu));
  ASSERT_EQ(items.size(), 4U);
  // The referenced item keeps the resource id it was made with; it is not copied to a new one.
  EXPECT_EQ(items[0], Json::array({quit["rid"], "quit", "MenuItem"}));
  EXPECT_EQ(items[1][1], "dark");
  EXPECT_EQ(items[1][2], "Check");
  EXPECT_EQ(items[2][2], "Predefined");
  EXPECT_EQ(items[3][2], "Submenu");
  // Items made inline get resource ids of their own, usable like any other.
  Json dark = {{"rid", items[1][0]}, {"kind", "Check"}};
  EXPECT_EQ(test.value("menu", "is_checked", dark), Json(true));
  EXPECT_EQ(test.value("menu", "text", dark), Json("Dark mode"));
  // get finds items at any depth.
  Json deep = test.value("menu", "get", target(menu, {{"id", "deep"}}));
  EXPECT_EQ(deep[1], "deep");
  EXPECT_EQ(deep[2], "MenuItem");
  // An id that matches nothing gives null, not an error.
  EXPECT_EQ(test.value("menu", "get", target(menu, {{"id", "nothing"}})), Json(nullptr));
  // A generated id when the page names none.
  Json unnamed = make("MenuItem", {{"text", "x"}});
  EXPECT_TRUE(unnamed["id"].is_string() && !unnamed["id"].get<std::string>().empty());
  // Two unnamed items get different generated ids.
  EXPECT_NE(unnamed["id"], make("MenuItem", {{"text", "y"}})["id"]);
}

TEST_F(MenuCommandTest, AppendPrependInsertAndRemove) {
  Json menu = make("Menu");
  Json a = make("MenuItem", {{"id", "a"}, {"text", "A"}});
  Json b = make("MenuItem", {{"id", "b"}, {"text", "B"}});
  Json c = make("MenuItem", {{"id", "c"}, {"text", "C"}});
  // Queries the menu again on every call, so each check sees the current order rather than a saved
  // list.
  auto ids = [&] {
    std::vector<std::string> list;
    for (const auto& item : test.value("menu", "items", target(menu))) list.push_back(item[1]);
    return list;
  };
  // append on the empty menu gives [b]; the prepend below gives [a, b].
  EXPECT_EQ(test.value("menu", "append", target(menu, {{"items", {ref(b)}}})), Json(nullptr));
  EXPECT_EQ(test.value("menu", "prepend", target(menu, {{"items", {ref(a)}}})), Json(nullptr));
  // Inserting at position 1 places the listed items, in their given order, before the entry then
  // at index 1. The result is [a, c, d], followed by b. The entry d is described inline.
  EXPECT_EQ(test.value(
                "menu", "insert",
                target(menu, {{"items", {ref(c), {{"id", "d"}, {"text", "D"}}}}, {"position", 1}})),
            Json(nullptr));
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "c", "d", "b"}));
  // Removal by reference gives [a, d, b].
  EXPECT_EQ(test.value("menu", "remove", target(menu, {{"item", ref(c)}})), Json(nullptr));
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "d", "b"}));
  // remove_at answers the removed entry as a [rid, id, kind] triple; index 1 here is d.
  Json removed = test.value("menu", "remove_at", target(menu, {{"position", 1}}));
  EXPECT_EQ(removed[1], "d");
  // An index past the end answers null instead of an error, and the menu is left as it was.
  EXPECT_EQ(test.value("menu", "remove_at", target(menu, {{"position", 9}})), Json(nullptr));
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b"}));
  // The error names both the item's id and the menu's generated id.
  EXPECT_EQ(test.error("menu", "remove", target(menu, {{"item", ref(c)}})),
            "item `c` is not in menu `" + menu["id"].get<std::string>() + "`");
  // Position 3 in a two-item menu is refused as past the end; the check after it shows that the
  // failed insert changed nothing.
  EXPECT_NE(test.error("menu", "insert", target(menu, {{"items", {ref(c)}}, {"position", 3}}))
                .find("past the end"),
            std::string::npos);
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b"}));
}

// Checks that appends which would make a menu hold itself, directly or through nesting, are
// refused.
TEST_F(MenuCommandTest, AMenuCannotContainItself) {
  Json menu = make("Menu");
  Json outer = make("Submenu", {{"id", "outer"}, {"text", "Outer"}});
  Json inner = make("Submenu", {{"id", "inner"}, {"text", "Inner"}});
  // outer now holds inner, so putting outer into inner is refused below as a cycle. The message
  // names the menu that would receive the item.
  EXPECT_EQ(test.value("menu", "append", target(outer, {{"items", {ref(inner)}}})), Json(nullptr));
  EXPECT_EQ(test.error("menu", "append", target(inner, {{"items", {ref(outer)}}})),
            "menu `inner` cannot contain itself");
  EXPECT_EQ(test.error("menu", "append", target(outer, {{"items", {ref(outer)}}})),
            "menu `outer` cannot contain itself");
  // A top-level Menu can never be an item. This is reported as an argument error at the item's
  // index, not as a cycle.
  EXPECT_EQ(
      test.error("menu", "append", target(outer, {{"items", {ref(menu)}}})),
      "invalid args `items[0]` for command `append`: a Menu cannot be an item; use a Submenu");
  // A submenu may still appear in two menus.
  EXPECT_EQ(test.value("menu", "append", target(menu, {{"items", {ref(outer), ref(inner)}}})),
            Json(nullptr));
  // A popup with no window argument; the backend keeps the spec it was shown.
  EXPECT_EQ(test.value("menu", "popup", target(menu)), Json(nullptr));
  ASSERT_TRUE(test.backend().last_popup);
  EXPECT_EQ(test.backend().last_popup->items.size(), 2U);
  // The snapshot nests: outer's first child in the popup is inner.
  EXPECT_EQ(test.backend().last_popup->items[0].items[0].id, "inner");
}

TEST_F(MenuCommandTest, PropertiesAndTheirKinds) {
  // enabled can be set at creation; is_enabled reads it back as false.
  Json item = make("MenuItem", {{"text", "Save"}, {"enabled", false}});
  EXPECT_EQ(test.value("menu", "is_enabled", target(item)), Json(false));
  EXPECT_EQ(test.value("menu", "set_enabled", target(item, {{"enabled", true}})), Json(nullptr));
  EXPECT_EQ(test.value("menu", "is_enabled", target(item)), Json(true));
  EXPECT_EQ(test.value("menu", "set_text", target(item, {{"text", "Save As"}})), Json(nullptr));
  EXPECT_EQ(test.value("menu", "text", target(item)), Json("Save As"));
  EXPECT_EQ(test.value("menu", "set_accelerator", target(item, {{"accelerator", "Shift+F5"}})),
            Json(nullptr));
  // set_accelerator accepts null as a value, unlike a missing key, which ArgumentsAreChecked shows
  // is refused.
  EXPECT_EQ(test.value("menu", "set_accelerator", target(item, {{"accelerator", nullptr}})),
            Json(nullptr));

  // Without "checked", a Check starts unchecked.
  Json check = make("Check", {{"text", "Wrap"}});
  EXPECT_EQ(test.value("menu", "is_checked", target(check)), Json(false));
  EXPECT_EQ(test.value("menu", "set_checked", target(check, {{"checked", true}})), Json(nullptr));
  EXPECT_EQ(test.value("menu", "is_checked", target(check)), Json(true));

  Json copy = make("Predefined", {{"item", "Copy"}});
  // A Predefined Copy with no text reports the default "&Copy".
  EXPECT_EQ(test.value("menu", "text", target(copy)), Json("&Copy"));
  // A Predefined About may carry metadata; a text given in options replaces its default label.
  Json about = make("Predefined", {{"item", {{"About", {{"name", "VEXLORA"}, {"authors", {"A"}}}}}},
                                   {"text", "About it"}});
  EXPECT_EQ(test.value("menu", "text", target(about)), Json("About it"));

  // Commands that do not apply to a kind say so.
  EXPECT_EQ(test.error("menu", "is_checked", target(item)),
            "command `is_checked` does not apply to a MenuItem");
  // A Predefined refuses set_enabled; in the line below, a Menu refuses text.
  EXPECT_EQ(test.error("menu", "set_enabled", target(copy, {{"enabled", true}})),
            "command `set_enabled` does not apply to a Predefined");
  Json menu = make("Menu");
  EXPECT_EQ(test.error("menu", "text", target(menu)), "command `text` does not apply to a Menu");
  EXPECT_EQ(test.error("menu", "items", target(item)),
            "command `items` does not apply to a MenuItem");
  EXPECT_EQ(test.error("menu", "set_icon", target(item, {{"icon", nullptr}})),
            "command `set_icon` does not apply to a MenuItem");
}

// A table of bad arguments. Each row's expected text only has to appear somewhere in the error, so
// short fragments such as "invalid args" match loosely.
TEST_F(MenuCommandTest, ArgumentsAreChecked) {
  Json item = make("MenuItem", {{"text", "Save"}});
  struct Row {
    const char* name;
    const char* command;
    Json args;
    std::string error;
  };
  // Error texts give the path of the bad value, for example options.items[0]. The rid-based rows
  // build their expected text from the rid's JSON dump.
  const Row rows[] = {
      {"new_without_kind", "new", Json::object(),
       "invalid args `kind` for command `new`: missing required key"},
      {"new_unknown_kind",
       "new",
       {{"kind", "Tray"}},
       "invalid args `kind` for command `new`: unknown menu kind `Tray`"},
      {"item_without_text",
       "new",
       {{"kind", "MenuItem"}, {"options", {{"id", "x"}}}},
       "invalid args `options.text` for command `new`: missing required key"},
      {"text_number",
       "new",
       {{"kind", "MenuItem"}, {"options", {{"text", 5}}}},
       "invalid args `options.text` for command `new`: expected a string, found number"},
      {"options_array",
       "new",
       {{"kind", "Menu"}, {"options", {1, 2}}},
       "invalid args `options` for command `new`: expected an object, found array"},
      {"enabled_text",
       "new",
       {{"kind", "MenuItem"}, {"options", {{"text", "a"}, {"enabled", "yes"}}}},
       "invalid args `options.enabled` for command `new`: expected a boolean, found string"},
      {"bad_accelerator",
       "new",
       {{"kind", "MenuItem"}, {"options", {{"text", "a"}, {"accelerator", "Ctrl+Hyper+K"}}}},
       "invalid args `options.accelerator` for command `new`: invalid accelerator `Ctrl+Hyper+K`: "
       "unknown modifier `Hyper`"},
      {"unknown_predefined",
       "new",
       {{"kind", "Predefined"}, {"options", {{"item", "Explode"}}}},
       "invalid args `options.item` for command `new`: unknown predefined item `Explode`"},
      {"predefined_without_item",
       "new",
       {{"kind", "Predefined"}},
       "invalid args `options.item` for command `new`: missing required key"},
      {"item_ref_wrong_kind",
       "new",
       {{"kind", "Menu"}, {"options", {{"items", {{item["rid"], "Check"}}}}}},
       "is a MenuItem, not a Check"},
      {"item_ref_unknown",
       "new",
       {{"kind", "Menu"}, {"options", {{"items", {{999999, "MenuItem"}}}}}},
       "invalid args `options.items[0]` for command `new`: resource id 999999 is not a menu "
       "object"},
      {"items_not_list",
       "new",
       {{"kind", "Menu"}, {"options", {{"items", "a"}}}},
       "invalid args `options.items` for command `new`: expected an array of items, found string"},
      {"icon_bad_bytes",
       "new",
       {{"kind", "Icon"}, {"options", {{"text", "i"}, {"icon", {1, 2, 3}}}}},
       "invalid args `options.icon` for command `new`: unsupported image format"},
      {"wrong_kind_for_rid",
       "text",
       {{"rid", item["rid"]}, {"kind", "Check"}},
       "invalid args `kind` for command `text`: resource id " + item["rid"].dump() +
           " is a MenuItem, not a Check"},
      {"missing_rid",
       "text",
       {{"kind", "MenuItem"}},
       "invalid args `rid` for command `text`: missing required key"},
      {"set_text_missing", "set_text", target(item),
       "invalid args `text` for command `set_text`: missing required key"},
      {"set_enabled_text", "set_enabled", target(item, {{"enabled", "no"}}),
       "invalid args `enabled` for command `set_enabled`: expected a boolean, found string"},
      {"set_accelerator_missing", "set_accelerator", target(item),
       "invalid args `accelerator` for command `set_accelerator`: missing required key"},
      {"popup_bad_position",
       "popup",
       {{"rid", 1}, {"kind", "Menu"}, {"at", {{"x", 1}, {"y", 2}}}},
       "invalid args"},
      {"append_without_items", "append", {{"rid", 1}, {"kind", "Menu"}}, "invalid args"},
      {"nsapp_not_submenu",
       "set_as_help_menu_for_nsapp",
       {{"rid", item["rid"]}},
       "invalid args `rid` for command `set_as_help_menu_for_nsapp`: resource id " +
           item["rid"].dump() + " is not a Submenu"},
  };
  // SCOPED_TRACE labels any failure with the row name, because every row runs in this one test.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row must fail with an error; the whole message is printed when the fragment is not
    // found.
    auto message = test.error("menu", row.command, row.args);
    EXPECT_NE(message.find(row.error), std::string::npos) << message;
  }
}

// One shortcut text and its expected canonical rendering.
struct AcceleratorCase {
  const char* name;
  const char* text;
  std::optional<const char*> canonical;  // none: refused
};

// A parameterised test over the AcceleratorCase table below.
class AcceleratorTest : public ::testing::TestWithParam<AcceleratorCase> {};

TEST_P(AcceleratorTest, ParsesThePagesShortcutTexts) {
  const auto& row = GetParam();
  // parse_accelerator returns a value or an error with a description; the check compares success
  // against whether canonical is set.
  auto parsed = parse_accelerator(row.text);
  // On a mismatch, prints the rendered accelerator or the parse error, whichever there is.
  ASSERT_EQ(parsed.has_value(), row.canonical.has_value())
      << (parsed ? accelerator_text(*parsed) : parsed.error().description);
  if (row.canonical) {
    // Accepted texts must render back in canonical form.
    EXPECT_EQ(accelerator_text(*parsed), *row.canonical);
  }
}

// Per the table, CmdOrCtrl becomes Ctrl and names are case-insensitive. Modifiers are rendered in
// the order Ctrl, Shift, Alt, Super whatever order they were given in. KeyZ becomes Z, and "+" and
// "," become Plus and Comma. Refused forms include a modifier with no key, the same modifier given
// twice under two names, F0 and F25, a leading "+", and a key before a modifier.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceleratorTest,
    ::testing::Values(
        AcceleratorCase{"cmd_or_ctrl", "CmdOrCtrl+S", "Ctrl+S"},
        AcceleratorCase{"lower_case", "ctrl+shift+s", "Ctrl+Shift+S"},
        AcceleratorCase{"all_modifiers", "Super+Alt+Shift+Control+F12", "Ctrl+Shift+Alt+Super+F12"},
        AcceleratorCase{"digit", "Alt+1", "Alt+1"},
        AcceleratorCase{"key_code", "Ctrl+KeyZ", "Ctrl+Z"},
        AcceleratorCase{"plus_key", "Ctrl++", "Ctrl+Plus"},
        AcceleratorCase{"named_key", "Shift+PageDown", "Shift+PageDown"},
        AcceleratorCase{"punctuation", "Ctrl+,", "Ctrl+Comma"},
        AcceleratorCase{"key_alone", "F5", "F5"}, AcceleratorCase{"empty", "", std::nullopt},
        AcceleratorCase{"modifier_only", "Ctrl+", std::nullopt},
        AcceleratorCase{"modifier_twice", "Ctrl+Control+A", std::nullopt},
        AcceleratorCase{"unknown_key", "Ctrl+Banana", std::nullopt},
        AcceleratorCase{"f25", "F25", std::nullopt}, AcceleratorCase{"f0", "F0", std::nullopt},
        AcceleratorCase{"leading_plus", "+Ctrl+A", std::nullopt},
        AcceleratorCase{"key_before_modifier", "A+Ctrl", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

// Checks that a popup shows a snapshot of the menu's spec and that activating an item reaches the
// page.
TEST_F(MenuCommandTest, PopupShowsASnapshotAndActivationReachesThePage) {
  Json menu = make("Menu", {{"items",
                             {{{"id", "open"}, {"text", "Open"}, {"accelerator", "CmdOrCtrl+O"}},
                              {{"id", "wrap"}, {"text", "Wrap"}, {"checked", false}},
                              {{"item", "Copy"}}}}});
  // A Logical position of x 10.4 reaches the backend as 10; y stays 20.
  EXPECT_EQ(
      test.value("menu", "popup", target(menu, {{"at", {{"Logical", {{"x", 10.4}, {"y", 20}}}}}})),
      Json(nullptr));
  auto& backend = test.backend();
  ASSERT_TRUE(backend.last_popup);
  // With no window named, the popup goes to "main".
  EXPECT_EQ(backend.last_popup_window, "main");
  ASSERT_TRUE(backend.last_popup_at);
  EXPECT_EQ(backend.last_popup_at->x, 10);
  EXPECT_EQ(backend.last_popup_at->y, 20);
  const MenuSpec& shown = *backend.last_popup;
  ASSERT_EQ(shown.items.size(), 3U);
  EXPECT_EQ(shown.items[0].kind, MenuItemSpec::Kind::normal);
  // Accelerators are stored parsed, so CmdOrCtrl+O compares equal to Ctrl+O.
  EXPECT_EQ(shown.items[0].accelerator, parse_accelerator("Ctrl+O").value());
  EXPECT_EQ(shown.items[1].kind, MenuItemSpec::Kind::check);
  EXPECT_EQ(shown.items[2].kind, MenuItemSpec::Kind::predefined);
  EXPECT_EQ(shown.items[2].predefined, PredefinedMenuItem::copy);

  // The user chooses "wrap": the page hears of it and the check item flips.
  backend.last_popup_activate("wrap");
  EXPECT_EQ(activated, std::vector<Json>{Json("wrap")});
  Json wrap = test.value("menu", "get", target(menu, {{"id", "wrap"}}));
  // The check item is looked up again by id because it was described inline and has no rid of its
  // own yet.
  EXPECT_EQ(test.value("menu", "is_checked", {{"rid", wrap[0]}, {"kind", "Check"}}), Json(true));

  // Without a place, at the pointer; in a window that does not exist, an error.
  EXPECT_EQ(test.value("menu", "popup", target(menu, {{"window", nullptr}})), Json(nullptr));
  // With window set to null, the popup is accepted and no position is recorded.
  EXPECT_FALSE(backend.last_popup_at);
  EXPECT_EQ(test.error("menu", "popup", target(menu, {{"window", "other"}})),
            "window `other` not found");
  // A Physical position is also accepted, with its coordinates passed through.
  EXPECT_EQ(
      test.value("menu", "popup", target(menu, {{"at", {{"Physical", {{"x", 3}, {"y", 4}}}}}})),
      Json(nullptr));
  EXPECT_EQ(backend.last_popup_at->x, 3);
}

// An item made with a "handler" also gets a direct callback in the page, in addition to the menu
// event.
TEST_F(MenuCommandTest, AnItemsOwnPageCallbackHearsItsActivation) {
  // The handler number 4242 is attached to the item; the raw answer is used because make would
  // drop it.
  Json answer = test.value(
      "menu", "new",
      {{"kind", "MenuItem"}, {"options", {{"id", "save"}, {"text", "Save"}}}, {"handler", 4242}});
  Json menu = make(
      "Menu",
      {{"items", {Json::array({answer[0], "MenuItem"}), {{"id", "plain"}, {"text", "Plain"}}}}});
  test.value("menu", "popup", target(menu));
  // Cleared so that only scripts caused by the activation are counted.
  test.backend().clear_evaluated_scripts("main");
  test.backend().last_popup_activate("save");
  auto scripts = test.backend().evaluated_scripts("main");
  ASSERT_EQ(scripts.size(), 1U);
  // The dispatch carries the event name, the handler number and the item id as payload.
  EXPECT_EQ(scripts[0],
            "window.__vexloraBridge.dispatchEvent({\"event\":\"vexkit://menu-event\",\"id\":0,"
            "\"handler\":4242,\"payload\":\"save\"})");
  test.backend().clear_evaluated_scripts("main");
  // An item without a handler causes no script, yet the SetUp listener still records both
  // activations.
  test.backend().last_popup_activate("plain");
  EXPECT_TRUE(test.backend().evaluated_scripts("main").empty());
  EXPECT_EQ(activated, (std::vector<Json>{Json("save"), Json("plain")}));
  // A string handler is refused as an argument error.
  EXPECT_NE(test.error("menu", "new", {{"kind", "Menu"}, {"handler", "f"}})
                .find("invalid args `handler`"),
            std::string::npos);
}

// Checks that the menu bar reflects later edits to its menu and that the page's handle can be
// closed without losing it.
TEST_F(MenuCommandTest, WindowMenuFollowsLaterChanges) {
  Json menu =
      make("Menu",
           {{"id", "bar"},
            {"items",
             {{{"id", "file"}, {"text", "File"}, {"items", {{{"id", "new"}, {"text", "New"}}}}}}}});
  // Only rid is given, and the menu lands on test.window(). The answer is null because that window
  // had no menu before.
  EXPECT_EQ(test.value("menu", "set_as_window_menu", {{"rid", menu["rid"]}}), Json(nullptr));
  HeadlessWindow& window = test.window();
  ASSERT_TRUE(window.menu);
  EXPECT_EQ(window.menu->id, "bar");
  EXPECT_EQ(window.menu->items[0].items[0].text, "New");

  // A change deep inside shows at once.
  Json item = test.value("menu", "get", target(menu, {{"id", "new"}}));
  // The edit to the nested item shows at once in window.menu, with no second set_as_window_menu
  // call.
  EXPECT_EQ(test.value("menu", "set_text",
                       {{"rid", item[0]}, {"kind", "MenuItem"}, {"text", "New Window"}}),
            Json(nullptr));
  EXPECT_EQ(window.menu->items[0].items[0].text, "New Window");
  EXPECT_EQ(
      test.value("menu", "append", target(menu, {{"items", {{{"id", "help"}, {"text", "Help"}}}}})),
      Json(nullptr));
  EXPECT_EQ(window.menu->items.size(), 2U);

  // The page's id goes away; the menu bar keeps its menu.
  EXPECT_EQ(test.value("resources", "close", {{"rid", menu["rid"]}}), Json(nullptr));
  EXPECT_EQ(window.menu->items.size(), 2U);
  window.menu_activate("new");
  EXPECT_EQ(activated, std::vector<Json>{Json("new")});

  // The previous menu comes back from the next call.
  Json other = make("Menu", {{"id", "other"}});
  // Replacing a window menu answers the one it replaced as an array whose second element is its
  // id.
  Json previous =
      test.value("menu", "set_as_window_menu", {{"rid", other["rid"]}, {"window", "main"}});
  ASSERT_TRUE(previous.is_array());
  EXPECT_EQ(previous[1], "bar");
  EXPECT_EQ(window.menu->id, "other");
  EXPECT_EQ(test.error("menu", "set_as_window_menu", {{"rid", other["rid"]}, {"window", "nope"}}),
            "window `nope` not found");
}

TEST_F(MenuCommandTest, AppMenuIsTheMenuBarOfWindowsWithoutTheirOwn) {
  Json first = make("Menu", {{"id", "first"}});
  // With no menu of its own, the window shows the app menu.
  EXPECT_EQ(test.value("menu", "set_as_app_menu", {{"rid", first["rid"]}}), Json(nullptr));
  ASSERT_TRUE(test.window().menu);
  EXPECT_EQ(test.window().menu->id, "first");
  Json second = make("Menu", {{"id", "second"}});
  Json previous = test.value("menu", "set_as_app_menu", {{"rid", second["rid"]}});
  // The replaced app menu is answered as [rid, id].
  EXPECT_EQ(previous, Json::array({first["rid"], "first"}));
  EXPECT_EQ(test.window().menu->id, "second");
  Json own = make("Menu", {{"id", "own"}});
  test.value("menu", "set_as_window_menu", {{"rid", own["rid"]}});
  test.value("menu", "set_as_app_menu", {{"rid", first["rid"]}});
  // A window menu takes precedence, so setting the app menu again does not replace it.
  EXPECT_EQ(test.window().menu->id, "own");
  Json submenu = make("Submenu", {{"text", "s"}});
  // Only a Menu can be the app menu; a Submenu is refused with its rid in the message.
  EXPECT_EQ(test.error("menu", "set_as_app_menu", {{"rid", submenu["rid"]}}),
            "invalid args `rid` for command `set_as_app_menu`: resource id " +
                submenu["rid"].dump() + " is not a Menu");
}

TEST_F(MenuCommandTest, CreateDefaultGivesTheUsualMenus) {
  // Takes no arguments; the answer's first element is the new menu's rid.
  Json answer = test.value("menu", "create_default");
  ASSERT_TRUE(answer.is_array());
  Json menu = {{"rid", answer[0]}, {"kind", "Menu"}};
  std::vector<std::string> titles;
  // Each top-level entry is a Submenu whose text is collected in order.
  for (const auto& item : test.value("menu", "items", menu)) {
    EXPECT_EQ(item[2], "Submenu");
    titles.push_back(test.value("menu", "text", {{"rid", item[0]}, {"kind", "Submenu"}}));
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&View", "&Window", "&Help"}));
  EXPECT_EQ(test.value("menu", "popup", menu), Json(nullptr));
  // The last submenu, Help, holds a single About item whose name and version come from the test
  // application's own settings.
  const MenuItemSpec& help = test.backend().last_popup->items.back();
  ASSERT_EQ(help.items.size(), 1U);
  EXPECT_EQ(help.items[0].predefined, PredefinedMenuItem::about);
  ASSERT_TRUE(help.items[0].about);
  EXPECT_EQ(help.items[0].about->name, "Commands Test");
  EXPECT_EQ(help.items[0].about->version, "3.4.5");
}

TEST_F(MenuCommandTest, IconItemsTakeImagesInEveryForm) {
  // The image answer is passed straight through as an icon argument.
  Json image = test.value("image", "new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}});
  Json icon = make("Icon", {{"id", "i"}, {"text", "Icon"}, {"icon", image}});
  Json menu = make("Menu", {{"items", {ref(icon)}}});
  test.value("menu", "popup", target(menu));
  ASSERT_TRUE(test.backend().last_popup->items[0].icon);
  EXPECT_EQ(test.backend().last_popup->items[0].icon->width, 1U);

  const std::string png = std::string(VEXLORA_TEST_DATA_DIR) + "/images/rgba_2x2.png";
  // A file path is also accepted as an icon.
  EXPECT_EQ(test.value("menu", "set_icon", target(icon, {{"icon", png}})), Json(nullptr));
  // A raw RGBA object works too: 8 bytes for a 2×1 image.
  EXPECT_EQ(
      test.value(
          "menu", "set_icon",
          target(icon,
                 {{"icon", {{"rgba", {9, 9, 9, 9, 8, 8, 8, 8}}, {"width", 2}, {"height", 1}}}})),
      Json(nullptr));
  // last_popup is captured when the popup is shown, so a new popup is needed to see the changed
  // icon.
  test.value("menu", "popup", target(menu));
  EXPECT_EQ(test.backend().last_popup->items[0].icon->width, 2U);
  // A null icon removes it, and the next popup shows none.
  EXPECT_EQ(test.value("menu", "set_icon", target(icon, {{"icon", nullptr}})), Json(nullptr));
  test.value("menu", "popup", target(menu));
  EXPECT_FALSE(test.backend().last_popup->items[0].icon);
  // A path to a missing file is refused with a "no image file" error.
  EXPECT_NE(test.error("menu", "set_icon", target(icon, {{"icon", "/nonexistent.png"}}))
                .find("no image file"),
            std::string::npos);
}

// The two nsapp commands answer null on this backend and leave the window without a menu.
TEST_F(MenuCommandTest, OtherDesktopsMenusChangeNothing) {
  Json submenu = make("Submenu", {{"text", "Window"}});
  EXPECT_EQ(test.value("menu", "set_as_windows_menu_for_nsapp", {{"rid", submenu["rid"]}}),
            Json(nullptr));
  EXPECT_EQ(test.value("menu", "set_as_help_menu_for_nsapp", {{"rid", submenu["rid"]}}),
            Json(nullptr));
  EXPECT_FALSE(test.window().menu);
}

}  // namespace
}  // namespace vex::app
