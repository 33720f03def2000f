// The menu family: native menus built from the page's descriptions and held in the page's resource
// table (task thread; the backend's part runs on the main thread).
//
// A menu object is referred to by {rid, kind}: its resource id and its kind, one of "Menu",
// "MenuItem", "Predefined", "Check", "Icon", "Submenu"; a kind that does not match the object is an
// error. An item in a list is either [rid, kind] (an object the page made before) or the options of
// a new item, whose kind is read from its keys: "item" makes a Predefined, "items" a Submenu,
// "checked" a Check, "icon" an Icon item, anything else a MenuItem.
//
//   new {kind, options?, handler?} -> [rid, id]. `handler`: a page callback id (the page API's
//       `action`) that hears the object's activations, as the event does. Options: id (generated
//       when left out); text (required for MenuItem, Check, Icon and Submenu; a Predefined item has
//       its own); enabled (default true); accelerator ("CmdOrCtrl+S", see menu_model.hpp); checked
//       (Check, default false); icon (Icon: an image's rid, encoded image bytes, an image file
//       path, or {rgba, width, height}); items (Menu, Submenu); item (Predefined: "Separator",
//       "Copy", ..., or {"About": metadata}).
//   append / prepend {rid, kind, items: [item]}, insert {rid, kind, items, position} -> null
//   remove {rid, kind, item: [rid, kind]} -> null; remove_at {rid, kind, position} -> [rid, id,
//   kind] | null items {rid, kind} -> [[rid, id, kind]]; get {rid, kind, id} -> [rid, id, kind] |
//   null (any depth) popup {rid, kind, window?, at?} -> null. `at` is {"Logical": {x, y}} or
//   {"Physical": {x, y}}
//       inside the window's client area; left out, the menu opens at the pointer.
//   create_default -> [rid, id] of a File / Edit / View / Window / Help menu.
//   set_as_app_menu {rid} -> the previous app menu [rid, id] | null: the menu bar of every window
//       that has no window menu of its own.
//   set_as_window_menu {rid, window?} -> the window's previous menu [rid, id] | null.
//   text / set_text {text}, is_enabled / set_enabled {enabled}, is_checked / set_checked {checked},
//   set_accelerator {accelerator: text | null}, set_icon {icon: image | null} (Icon items and
//   submenus), each with {rid, kind}.
//   set_as_windows_menu_for_nsapp / set_as_help_menu_for_nsapp {rid}: these name menus of another
//       desktop's application menu bar; here they check their argument and do nothing.
//
// Activation: when the user chooses an item, the page receives the application event
// "vexkit://menu-event" whose payload is the item's id, and the item's own page callback, if it
// has one, is called with the same event. A Check item flips its checked state first.
// A menu shown as a menu bar follows every later change of its items.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/app.hpp"
#include "platform/app/app_state.hpp"
#include "platform/app/core_plugins.hpp"
#include "platform/app/event_registry.hpp"
#include "platform/app/events.hpp"
#include "platform/app/image_resource.hpp"
#include "platform/app/menu_resources.hpp"
#include "platform/app/plugins/command_args.hpp"
#include "platform/app/resource_table.hpp"

namespace vex::app {

namespace {

namespace args = command_args;
using NodePtr = std::shared_ptr<MenuNode>;

constexpr std::string_view menu_event_name = "vexkit://menu-event";

// ---- answers ------------------------------------------------------------------------------------

Json menu_ref(ResourceTable& table, const NodePtr& node) {
  return Json::array({table.id_of(node), node->id});
}
Json item_ref(ResourceTable& table, const NodePtr& node) {
  return Json::array({table.id_of(node), node->id, menu_kind_name(node->kind)});
}

// ---- reading the page's descriptions
// -------------------------------------------------------------

// A member of an options object, or null when absent.
const Json& member(const Json& object, std::string_view name) {
  static const Json absent;
  if (!object.is_object()) return absent;
  auto found = object.find(name);
  return found == object.end() ? absent : *found;
}

std::string key_of(std::string_view prefix, std::string_view name) {
  return prefix.empty() ? std::string(name) : std::string(prefix) + "." + std::string(name);
}

web::Result<std::optional<std::string>> optional_text(const Invoke& invoke, const std::string& key,
                                                      const Json& value) {
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string())
    return args::invalid(invoke, key, "expected a string, found " + args::type_of(value));
  return std::optional<std::string>(value.get<std::string>());
}

web::Result<std::optional<bool>> optional_flag(const Invoke& invoke, const std::string& key,
                                               const Json& value) {
  if (value.is_null()) return std::optional<bool>();
  if (!value.is_boolean())
    return args::invalid(invoke, key, "expected a boolean, found " + args::type_of(value));
  return std::optional<bool>(value.get<bool>());
}

web::Result<std::optional<Accelerator>> read_accelerator(const Invoke& invoke,
                                                         const std::string& key,
                                                         const Json& value) {
  auto text = optional_text(invoke, key, value);
  if (!text) return std::move(text).error();
  if (!*text) return std::optional<Accelerator>();
  auto accelerator = parse_accelerator(**text);
  if (!accelerator) return args::invalid(invoke, key, accelerator.error().description);
  return std::optional<Accelerator>(std::move(*accelerator));
}

// An icon and its pixels' share of the page's memory budget.
struct HeldIcon {
  IconImage image;
  MemoryCharge charge;
};

// Decodes within the page's budget: the decoder's peak is charged before it starts.
web::Result<HeldIcon> decode_held(ResourceTable& table, std::span<const std::uint8_t> bytes) {
  auto size = declared_image_size(bytes);
  if (!size) return std::move(size).error();
  auto charge = table.charge(
      size->pixels() * decode_bytes_per_pixel,
      "decoding a " + std::to_string(size->width) + "x" + std::to_string(size->height) + " icon");
  if (!charge) return std::move(charge).error();
  auto image = decode_image(bytes);
  if (!image) return std::move(image).error();
  charge->shrink_to(image->bytes().size());
  return HeldIcon{std::move(*image), std::move(*charge)};
}

// An icon: an image's resource id, encoded image bytes, an image file's path, or raw RGBA. Its
// pixels (a copy, for an image's id) count against the page's memory budget while the item has it.
web::Result<std::optional<HeldIcon>> read_icon(const Invoke& invoke, const std::string& key,
                                               const Json& value, ResourceTable& table) {
  auto fail = [&](const web::Error& error) {
    return args::invalid(invoke, key, error.description);
  };
  if (value.is_null()) return std::optional<HeldIcon>();
  web::Result<HeldIcon> held = web::make_error("");
  if (value.is_number_unsigned()) {
    auto image = std::dynamic_pointer_cast<ImageResource>(table.get(value.get<ResourceId>()));
    if (!image)
      return args::invalid(invoke, key, "resource id " + value.dump() + " is not an image");
    const std::size_t bytes = image->image.bytes().size();
    auto charge = table.charge(bytes, "an icon of " + std::to_string(bytes) + " bytes");
    if (!charge) return fail(charge.error());
    held = HeldIcon{image->image, std::move(*charge)};
  } else if (value.is_string()) {
    auto bytes = read_image_bytes(value.get<std::string>());
    if (!bytes) return fail(bytes.error());
    held = decode_held(table, *bytes);
    if (!held)
      return fail(web::make_error(value.get<std::string>() + ": " + held.error().description));
  } else if (value.is_array()) {
    auto bytes = args::bytes_from(invoke, key, value);
    if (!bytes) return std::move(bytes).error();
    held = decode_held(table, *bytes);
  } else if (value.is_object()) {
    const Json& width = member(value, "width");
    const Json& height = member(value, "height");
    if (!width.is_number_unsigned() || !height.is_number_unsigned() ||
        width.get<std::uint64_t>() > max_image_side ||
        height.get<std::uint64_t>() > max_image_side) {
      return args::invalid(invoke, key, "expected whole numbers `width` and `height`");
    }
    auto rgba = args::bytes_from(invoke, key + ".rgba", member(value, "rgba"));
    if (!rgba) return std::move(rgba).error();
    auto charge =
        table.charge(rgba->size(), "an icon of " + std::to_string(rgba->size()) + " bytes");
    if (!charge) return fail(charge.error());
    auto image =
        make_rgba_image(std::move(*rgba), width.get<std::uint32_t>(), height.get<std::uint32_t>());
    if (!image) return fail(image.error());
    held = HeldIcon{std::move(*image), std::move(*charge)};
  } else {
    return args::invalid(
        invoke, key,
        "expected an image (resource id, bytes, path or {rgba, width, height}), found " +
            args::type_of(value));
  }
  if (!held) return fail(held.error());
  return std::optional<HeldIcon>(std::move(*held));
}

// Gives a node the icon (or none), and with it the icon's share of the budget.
void hold_icon(MenuNode& node, std::optional<HeldIcon> icon) {
  if (!icon) {
    node.icon.reset();
    node.icon_charge = MemoryCharge();
    return;
  }
  node.icon = std::move(icon->image);
  node.icon_charge = std::move(icon->charge);
}

web::Result<AboutMetadata> read_about(const Invoke& invoke, const std::string& key,
                                      const Json& value) {
  AboutMetadata about;
  if (value.is_null()) return about;
  if (!value.is_object())
    return args::invalid(invoke, key, "expected an object, found " + args::type_of(value));
  const std::pair<const char*, std::optional<std::string>*> texts[] = {
      {"name", &about.name},
      {"version", &about.version},
      {"comments", &about.comments},
      {"copyright", &about.copyright},
      {"license", &about.license},
      {"website", &about.website},
      {"websiteLabel", &about.website_label}};
  for (const auto& [name, field] : texts) {
    auto text = optional_text(invoke, key_of(key, name), member(value, name));
    if (!text) return std::move(text).error();
    *field = std::move(*text);
  }
  const Json& authors = member(value, "authors");
  if (!authors.is_null()) {
    if (!authors.is_array())
      return args::invalid(invoke, key_of(key, "authors"), "expected an array of strings");
    for (const auto& author : authors) {
      if (!author.is_string())
        return args::invalid(invoke, key_of(key, "authors"), "expected an array of strings");
      about.authors.push_back(author.get<std::string>());
    }
  }
  return about;
}

web::Result<void> read_predefined(const Invoke& invoke, const std::string& key, const Json& value,
                                  MenuNode& node) {
  std::string name;
  const Json* metadata = nullptr;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object() && value.size() == 1) {
    name = value.begin().key();
    metadata = &value.begin().value();
  } else {
    return args::invalid(invoke, key,
                         "expected a predefined item name such as \"Copy\" or {\"About\": {...}}");
  }
  auto item = parse_predefined_menu_item(name);
  if (!item) return args::invalid(invoke, key, "unknown predefined item `" + name + "`");
  node.predefined = *item;
  if (*item == PredefinedMenuItem::about) {
    auto about = read_about(invoke, key_of(key, "About"), metadata != nullptr ? *metadata : Json());
    if (!about) return std::move(about).error();
    node.about = std::move(*about);
  } else if (metadata != nullptr && !metadata->is_null()) {
    return args::invalid(invoke, key, "predefined item `" + name + "` takes no data");
  }
  return {};
}

struct Builder {
  const Invoke& invoke;
  ResourceTable& table;
  MenuRegistry& registry;

  std::string new_id() {
    std::lock_guard guard(registry.lock);
    return registry.next_id();
  }

  // A new node of `kind` from its options (`key` names them in errors).
  web::Result<NodePtr> node(MenuKind kind, const Json& options, const std::string& key,
                            std::size_t depth) {
    if (depth > max_menu_depth) return args::invalid(invoke, key, "menus nest too deeply");
    if (!options.is_null() && !options.is_object()) {
      return args::invalid(invoke, key, "expected an object, found " + args::type_of(options));
    }
    auto id = optional_text(invoke, key_of(key, "id"), member(options, "id"));
    if (!id) return std::move(id).error();
    auto made = std::make_shared<MenuNode>(kind, *id ? std::move(**id) : new_id());

    // Text: required where the item shows one of its own.
    auto text = optional_text(invoke, key_of(key, "text"), member(options, "text"));
    if (!text) return std::move(text).error();
    const bool needs_text = kind == MenuKind::menu_item || kind == MenuKind::check ||
                            kind == MenuKind::icon || kind == MenuKind::submenu;
    if (needs_text && !*text)
      return args::invalid(invoke, key_of(key, "text"), "missing required key");
    if (*text) made->text = std::move(**text);

    if (kind != MenuKind::menu && kind != MenuKind::predefined) {
      auto enabled = optional_flag(invoke, key_of(key, "enabled"), member(options, "enabled"));
      if (!enabled) return std::move(enabled).error();
      made->enabled = enabled->value_or(true);
    }
    if (kind == MenuKind::menu_item || kind == MenuKind::check || kind == MenuKind::icon) {
      auto accelerator =
          read_accelerator(invoke, key_of(key, "accelerator"), member(options, "accelerator"));
      if (!accelerator) return std::move(accelerator).error();
      made->accelerator = std::move(*accelerator);
    }
    if (kind == MenuKind::check) {
      auto checked = optional_flag(invoke, key_of(key, "checked"), member(options, "checked"));
      if (!checked) return std::move(checked).error();
      made->checked = checked->value_or(false);
    }
    if (kind == MenuKind::icon) {
      auto icon = read_icon(invoke, key_of(key, "icon"), member(options, "icon"), table);
      if (!icon) return std::move(icon).error();
      hold_icon(*made, std::move(*icon));
    }
    if (kind == MenuKind::predefined) {
      const Json& item = member(options, "item");
      if (item.is_null()) return args::invalid(invoke, key_of(key, "item"), "missing required key");
      if (auto read = read_predefined(invoke, key_of(key, "item"), item, *made); !read)
        return std::move(read).error();
      if (!*text) made->text = default_predefined_text(made->predefined);
    }
    if (made->has_items()) {
      const Json& items = member(options, "items");
      if (!items.is_null()) {
        auto children = this->items(key_of(key, "items"), items, depth + 1);
        if (!children) return std::move(children).error();
        made->items = std::move(*children);
      }
    }
    return made;
  }

  // An existing object named by [rid, kind].
  web::Result<NodePtr> reference(const std::string& key, const Json& value) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number_unsigned() ||
        !value[1].is_string()) {
      return args::invalid(invoke, key, "expected [rid, kind]");
    }
    const auto rid = value[0].get<std::uint64_t>();
    auto kind = parse_menu_kind(value[1].get<std::string>());
    if (!kind)
      return args::invalid(invoke, key, "unknown menu kind `" + value[1].get<std::string>() + "`");
    auto node = rid > std::numeric_limits<ResourceId>::max()
                    ? nullptr
                    : std::dynamic_pointer_cast<MenuNode>(table.get(static_cast<ResourceId>(rid)));
    if (!node)
      return args::invalid(invoke, key,
                           "resource id " + std::to_string(rid) + " is not a menu object");
    if (node->kind != *kind) {
      return args::invalid(invoke, key,
                           "resource id " + std::to_string(rid) + " is a " +
                               std::string(menu_kind_name(node->kind)) + ", not a " +
                               std::string(menu_kind_name(*kind)));
    }
    return node;
  }

  // A list of items to put into a menu.
  web::Result<std::vector<NodePtr>> items(const std::string& key, const Json& value,
                                          std::size_t depth) {
    if (!value.is_array())
      return args::invalid(invoke, key,
                           "expected an array of items, found " + args::type_of(value));
    std::vector<NodePtr> list;
    for (std::size_t i = 0; i < value.size(); ++i) {
      const std::string element_key = key + "[" + std::to_string(i) + "]";
      const Json& element = value[i];
      web::Result<NodePtr> item = web::make_error("");
      if (element.is_array()) {
        item = reference(element_key, element);
      } else if (element.is_object()) {
        MenuKind kind = element.contains("item")      ? MenuKind::predefined
                        : element.contains("items")   ? MenuKind::submenu
                        : element.contains("checked") ? MenuKind::check
                        : element.contains("icon")    ? MenuKind::icon
                                                      : MenuKind::menu_item;
        // Held by the menu it goes into; it gets a resource id when the page asks for it.
        item = node(kind, element, element_key, depth);
      } else {
        return args::invalid(invoke, element_key, "expected [rid, kind] or an item's options");
      }
      if (!item) return std::move(item).error();
      if ((*item)->kind == MenuKind::menu)
        return args::invalid(invoke, element_key, "a Menu cannot be an item; use a Submenu");
      list.push_back(std::move(*item));
    }
    return list;
  }
};

// The object named by the call's {rid, kind}, which must be one of `allowed`.
web::Result<NodePtr> target(const Invoke& invoke, ResourceTable& table,
                            std::initializer_list<MenuKind> allowed) {
  auto rid = args::required_u32(invoke, "rid");
  if (!rid) return std::move(rid).error();
  auto kind_name = args::required_string(invoke, "kind");
  if (!kind_name) return std::move(kind_name).error();
  auto kind = parse_menu_kind(*kind_name);
  if (!kind) return args::invalid(invoke, "kind", "unknown menu kind `" + *kind_name + "`");
  auto node = std::dynamic_pointer_cast<MenuNode>(table.get(*rid));
  if (!node)
    return args::invalid(invoke, "rid",
                         "resource id " + std::to_string(*rid) + " is not a menu object");
  if (node->kind != *kind) {
    return args::invalid(invoke, "kind",
                         "resource id " + std::to_string(*rid) + " is a " +
                             std::string(menu_kind_name(node->kind)) + ", not a " + *kind_name);
  }
  if (std::find(allowed.begin(), allowed.end(), *kind) == allowed.end()) {
    return web::make_error("command `" + std::string(invoke.command) + "` does not apply to a " +
                           *kind_name);
  }
  return node;
}

// A menu named by {rid} alone (the kind is implied).
web::Result<NodePtr> menu_by_rid(const Invoke& invoke, ResourceTable& table, MenuKind kind) {
  auto rid = args::required_u32(invoke, "rid");
  if (!rid) return std::move(rid).error();
  auto node = std::dynamic_pointer_cast<MenuNode>(table.get(*rid));
  if (!node || node->kind != kind) {
    return args::invalid(
        invoke, "rid",
        "resource id " + std::to_string(*rid) + " is not a " + std::string(menu_kind_name(kind)));
  }
  return node;
}

// ---- showing menus
// ----------------------------------------------------------------------------------

// What the backend calls when the user chooses an item of a menu shown from `root`.
std::function<void(std::string)> activation(const App& app, const NodePtr& root) {
  std::weak_ptr<AppState> weak_app = app.state().weak_from_this();
  std::weak_ptr<MenuNode> weak_root = root;
  return [weak_app, weak_root](const std::string& id) {
    auto state = weak_app.lock();
    if (!state) return;
    App handle(state);
    std::vector<std::pair<std::string, std::uint32_t>> callbacks;  // web view, handler
    if (auto shown = weak_root.lock()) {
      auto& registry = handle.managed<MenuRegistry>();
      std::lock_guard guard(registry.lock);
      for (const auto& item : find_menu_items(*shown, id)) {
        if (item->kind == MenuKind::check) item->checked = !item->checked;
        if (item->handler) callbacks.emplace_back(item->handler_webview, *item->handler);
      }
    }
    const Json payload(id);
    for (const auto& [webview, handler] : callbacks) {
      PageListenerEntry callback{
          .id = 0, .name = std::string(menu_event_name), .target = {}, .handler = handler};
      handle.backend().evaluate_script(webview, page_dispatch_script(callback, payload.dump()));
    }
    static_cast<void>(emit_app_event(handle, menu_event_name, payload));
  };
}

std::set<std::string> window_labels_of(const App& app) {
  std::set<std::string> labels;
  for (const auto& webview : app.webviews()) labels.insert(webview.window_label);
  return labels;
}

// Shows the current state of every installed menu bar that holds `changed` (every one when null).
web::Result<void> refresh_menu_bars(const Invoke& invoke, const MenuNode* changed) {
  auto& registry = invoke.app.managed<MenuRegistry>();
  struct Install {
    std::string window;
    NodePtr menu;
    MenuSpec spec;
  };
  std::vector<Install> installs;
  {
    std::lock_guard guard(registry.lock);
    auto add = [&](const std::string& window, const NodePtr& menu) -> web::Result<void> {
      if (changed != nullptr && !menu_contains(*menu, *changed)) return {};
      auto spec = menu_snapshot(*menu);
      if (!spec) return std::move(spec).error();
      installs.push_back(Install{window, menu, std::move(*spec)});
      return {};
    };
    for (const auto& [window, menu] : registry.window_menus) {
      if (auto added = add(window, menu); !added) return added;
    }
    if (registry.app_menu) {
      for (const auto& window : window_labels_of(invoke.app)) {
        if (registry.window_menus.contains(window)) continue;
        if (auto added = add(window, registry.app_menu); !added) return added;
      }
    }
  }
  if (installs.empty()) return {};
  return invoke.app.run_on_main_thread([&]() -> web::Result<void> {
    for (const auto& install : installs) {
      Backend& backend = invoke.app.backend();
      auto set = backend.set_window_menu(install.window, &install.spec,
                                         activation(invoke.app, install.menu));
      // A window that closed meanwhile has no menu bar to update; any other failure is reported.
      if (!set) {
        auto labels = backend.window_labels();
        if (std::find(labels.begin(), labels.end(), install.window) != labels.end()) return set;
      }
    }
    return {};
  });
}

// ---- commands
// -----------------------------------------------------------------------------------------

struct Call {
  const Invoke& invoke;
  std::shared_ptr<ResourceTable> table;
  MenuRegistry& registry;
  explicit Call(const Invoke& i)
      : invoke(i), table(resource_table(i)), registry(i.app.managed<MenuRegistry>()) {}
  Builder builder() { return Builder{invoke, *table, registry}; }
};

web::Result<Json> new_menu(const Invoke& invoke) {
  Call call(invoke);
  auto kind_name = args::required_string(invoke, "kind");
  if (!kind_name) return std::move(kind_name).error();
  auto kind = parse_menu_kind(*kind_name);
  if (!kind) return args::invalid(invoke, "kind", "unknown menu kind `" + *kind_name + "`");
  // The page's callback for activations, when it names one.
  std::optional<std::uint32_t> handler;
  if (!args::optional_value(invoke, "handler").is_null()) {
    auto read = args::required_u32(invoke, "handler");
    if (!read) return std::move(read).error();
    handler = *read;
  }
  auto node = call.builder().node(*kind, args::optional_value(invoke, "options"), "options", 0);
  if (!node) return std::move(node).error();
  (*node)->handler = handler;
  (*node)->handler_webview = invoke.webview.label;
  const ResourceId rid = call.table->add(*node);
  return Json::array({rid, (*node)->id});
}

// append, prepend and insert.
web::Result<Json> add_items(const Invoke& invoke, std::optional<std::size_t> fixed_position) {
  Call call(invoke);
  auto container = target(invoke, *call.table, {MenuKind::menu, MenuKind::submenu});
  if (!container) return std::move(container).error();
  std::optional<std::uint32_t> position;
  if (!fixed_position) {
    auto read = args::required_u32(invoke, "position");
    if (!read) return std::move(read).error();
    position = *read;
  }
  auto found = invoke.args.find("items");
  if (found == invoke.args.end()) return args::invalid(invoke, "items", "missing required key");
  auto items = call.builder().items("items", *found, 1);
  if (!items) return std::move(items).error();
  {
    std::lock_guard guard(call.registry.lock);
    auto& list = (*container)->items;
    for (const auto& item : *items) {
      if (menu_contains(*item, **container)) {
        return web::make_error("menu `" + (*container)->id + "` cannot contain itself");
      }
    }
    std::size_t at = fixed_position ? std::min(*fixed_position, list.size()) : *position;
    if (at > list.size()) {
      return args::invalid(invoke, "position",
                           "position " + std::to_string(at) + " is past the end of a menu of " +
                               std::to_string(list.size()) + " items");
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), items->begin(), items->end());
  }
  if (auto shown = refresh_menu_bars(invoke, container->get()); !shown)
    return std::move(shown).error();
  return Json(nullptr);
}

web::Result<Json> remove(const Invoke& invoke) {
  Call call(invoke);
  auto container = target(invoke, *call.table, {MenuKind::menu, MenuKind::submenu});
  if (!container) return std::move(container).error();
  auto found = invoke.args.find("item");
  if (found == invoke.args.end()) return args::invalid(invoke, "item", "missing required key");
  auto item = call.builder().reference("item", *found);
  if (!item) return std::move(item).error();
  {
    std::lock_guard guard(call.registry.lock);
    auto& list = (*container)->items;
    auto at = std::find(list.begin(), list.end(), *item);
    if (at == list.end())
      return web::make_error("item `" + (*item)->id + "` is not in menu `" + (*container)->id +
                             "`");
    list.erase(at);
  }
  if (auto shown = refresh_menu_bars(invoke, container->get()); !shown)
    return std::move(shown).error();
  return Json(nullptr);
}

web::Result<Json> remove_at(const Invoke& invoke) {
  Call call(invoke);
  auto container = target(invoke, *call.table, {MenuKind::menu, MenuKind::submenu});
  if (!container) return std::move(container).error();
  auto position = args::required_u32(invoke, "position");
  if (!position) return std::move(position).error();
  NodePtr removed;
  {
    std::lock_guard guard(call.registry.lock);
    auto& list = (*container)->items;
    if (*position >= list.size()) return Json(nullptr);
    removed = list[*position];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*position));
  }
  if (auto shown = refresh_menu_bars(invoke, container->get()); !shown)
    return std::move(shown).error();
  return item_ref(*call.table, removed);
}

web::Result<Json> items(const Invoke& invoke) {
  Call call(invoke);
  auto container = target(invoke, *call.table, {MenuKind::menu, MenuKind::submenu});
  if (!container) return std::move(container).error();
  std::vector<NodePtr> list;
  {
    std::lock_guard guard(call.registry.lock);
    list = (*container)->items;
  }
  Json answer = Json::array();
  for (const auto& item : list) answer.push_back(item_ref(*call.table, item));
  return answer;
}

web::Result<Json> get(const Invoke& invoke) {
  Call call(invoke);
  auto container = target(invoke, *call.table, {MenuKind::menu, MenuKind::submenu});
  if (!container) return std::move(container).error();
  auto id = args::required_string(invoke, "id");
  if (!id) return std::move(id).error();
  std::vector<NodePtr> found;
  {
    std::lock_guard guard(call.registry.lock);
    found = find_menu_items(**container, *id);
  }
  if (found.empty()) return Json(nullptr);
  return item_ref(*call.table, found.front());
}

// The popup position {"Logical": {x, y}} or {"Physical": {x, y}}.
struct PopupPosition {
  bool logical = true;
  double x = 0;
  double y = 0;
};

web::Result<std::optional<PopupPosition>> read_popup_position(const Invoke& invoke) {
  const Json& at = args::optional_value(invoke, "at");
  if (at.is_null()) return std::optional<PopupPosition>();
  if (!at.is_object() || at.size() != 1 || (!at.contains("Logical") && !at.contains("Physical"))) {
    return args::invalid(invoke, "at", "expected {\"Logical\": {x, y}} or {\"Physical\": {x, y}}");
  }
  PopupPosition position;
  position.logical = at.contains("Logical");
  const Json& point = at.begin().value();
  const Json& x = member(point, "x");
  const Json& y = member(point, "y");
  if (!x.is_number() || !y.is_number() || !std::isfinite(x.get<double>()) ||
      !std::isfinite(y.get<double>())) {
    return args::invalid(invoke, "at", "expected finite numbers `x` and `y`");
  }
  position.x = x.get<double>();
  position.y = y.get<double>();
  return std::optional<PopupPosition>(position);
}

web::Result<Json> popup(const Invoke& invoke) {
  Call call(invoke);
  auto menu = target(invoke, *call.table, {MenuKind::menu, MenuKind::submenu});
  if (!menu) return std::move(menu).error();
  auto window = args::window_label(invoke, "window");
  if (!window) return std::move(window).error();
  auto at = read_popup_position(invoke);
  if (!at) return std::move(at).error();
  web::Result<MenuSpec> spec = web::make_error("");
  {
    std::lock_guard guard(call.registry.lock);
    spec = menu_snapshot(**menu);
  }
  if (!spec) return std::move(spec).error();
  return invoke.app.run_on_main_thread([&]() -> web::Result<Json> {
    Backend& backend = invoke.app.backend();
    std::optional<PhysicalPosition> physical;
    if (*at) {
      double scale = 1.0;
      if ((*at)->logical) {
        auto factor = backend.window_scale_factor(*window);
        if (!factor) return std::move(factor).error();
        scale = *factor;
      }
      auto clamp = [](double value) {
        return static_cast<std::int32_t>(std::clamp(std::round(value), -1.0e9, 1.0e9));
      };
      physical = PhysicalPosition{clamp((*at)->x * scale), clamp((*at)->y * scale)};
    }
    auto shown = backend.popup_menu(*window, *spec, physical, activation(invoke.app, *menu));
    if (!shown) return std::move(shown).error();
    return Json(nullptr);
  });
}

// File / Edit / View / Window / Help, with the application's name and version in the about box.
web::Result<Json> create_default(const Invoke& invoke) {
  Call call(invoke);
  const ApplicationContext& context = invoke.app.context();
  std::lock_guard guard(call.registry.lock);
  auto node = [&](MenuKind kind, std::string text) {
    auto made = std::make_shared<MenuNode>(kind, call.registry.next_id());
    made->text = std::move(text);
    return made;
  };
  auto predefined = [&](PredefinedMenuItem item) {
    auto made = node(MenuKind::predefined, default_predefined_text(item));
    made->predefined = item;
    return made;
  };
  auto submenu = [&](std::string text, std::initializer_list<PredefinedMenuItem> entries) {
    auto made = node(MenuKind::submenu, std::move(text));
    for (auto entry : entries) made->items.push_back(predefined(entry));
    return made;
  };
  using P = PredefinedMenuItem;
  auto menu = node(MenuKind::menu, "");
  menu->items.push_back(submenu("&File", {P::close_window, P::separator, P::quit}));
  menu->items.push_back(submenu("&Edit", {P::undo, P::redo, P::separator, P::cut, P::copy, P::paste,
                                          P::separator, P::select_all}));
  menu->items.push_back(submenu("&View", {P::fullscreen}));
  menu->items.push_back(
      submenu("&Window", {P::minimize, P::maximize, P::separator, P::close_window}));
  auto help = submenu("&Help", {P::about});
  AboutMetadata about;
  about.name = context.configuration.display_name.value_or(context.package_metadata.display_name);
  about.version =
      context.configuration.version.value_or(context.package_metadata.version.to_string());
  help->items.front()->about = std::move(about);
  menu->items.push_back(std::move(help));
  const ResourceId rid = call.table->add(menu);
  return Json::array({rid, menu->id});
}

web::Result<Json> set_as_app_menu(const Invoke& invoke) {
  Call call(invoke);
  auto menu = menu_by_rid(invoke, *call.table, MenuKind::menu);
  if (!menu) return std::move(menu).error();
  NodePtr previous;
  {
    std::lock_guard guard(call.registry.lock);
    previous = std::exchange(call.registry.app_menu, *menu);
  }
  if (auto shown = refresh_menu_bars(invoke, menu->get()); !shown) {
    std::lock_guard guard(call.registry.lock);
    call.registry.app_menu = previous;
    return std::move(shown).error();
  }
  return previous ? menu_ref(*call.table, previous) : Json(nullptr);
}

web::Result<Json> set_as_window_menu(const Invoke& invoke) {
  Call call(invoke);
  auto menu = menu_by_rid(invoke, *call.table, MenuKind::menu);
  if (!menu) return std::move(menu).error();
  auto window = args::window_label(invoke, "window");
  if (!window) return std::move(window).error();
  web::Result<MenuSpec> spec = web::make_error("");
  {
    std::lock_guard guard(call.registry.lock);
    spec = menu_snapshot(**menu);
  }
  if (!spec) return std::move(spec).error();
  auto set = invoke.app.run_on_main_thread([&] {
    return invoke.app.backend().set_window_menu(*window, &*spec, activation(invoke.app, *menu));
  });
  if (!set) return std::move(set).error();
  NodePtr previous;
  {
    std::lock_guard guard(call.registry.lock);
    auto& slot = call.registry.window_menus[*window];
    previous = std::exchange(slot, *menu);
  }
  return previous ? menu_ref(*call.table, previous) : Json(nullptr);
}

// A property command: finds the target, then runs `body` under the registry's lock. A change
// (body answering `changed`) updates the menu bars that show the target.
template <class Body>
web::Result<Json> property(const Invoke& invoke, std::initializer_list<MenuKind> allowed,
                           Body body) {
  Call call(invoke);
  auto node = target(invoke, *call.table, allowed);
  if (!node) return std::move(node).error();
  bool changed = false;
  web::Result<Json> answer = web::make_error("");
  {
    std::lock_guard guard(call.registry.lock);
    answer = body(**node, changed);
  }
  if (answer && changed) {
    if (auto shown = refresh_menu_bars(invoke, node->get()); !shown)
      return std::move(shown).error();
  }
  return answer;
}

constexpr std::initializer_list<MenuKind> texted = {
    MenuKind::menu_item, MenuKind::predefined, MenuKind::check, MenuKind::icon, MenuKind::submenu};
constexpr std::initializer_list<MenuKind> enableable = {MenuKind::menu_item, MenuKind::check,
                                                        MenuKind::icon, MenuKind::submenu};
constexpr std::initializer_list<MenuKind> with_accelerator = {MenuKind::menu_item, MenuKind::check,
                                                              MenuKind::icon};

web::Result<Json> text(const Invoke& invoke) {
  return property(invoke, texted,
                  [](MenuNode& node, bool&) -> web::Result<Json> { return Json(node.text); });
}

web::Result<Json> set_text(const Invoke& invoke) {
  auto value = args::required_string(invoke, "text");
  if (!value) return std::move(value).error();
  return property(invoke, texted, [&](MenuNode& node, bool& changed) -> web::Result<Json> {
    node.text = *value;
    changed = true;
    return Json(nullptr);
  });
}

web::Result<Json> is_enabled(const Invoke& invoke) {
  return property(invoke, enableable,
                  [](MenuNode& node, bool&) -> web::Result<Json> { return Json(node.enabled); });
}

web::Result<Json> set_enabled(const Invoke& invoke) {
  auto value = args::required_bool(invoke, "enabled");
  if (!value) return std::move(value).error();
  return property(invoke, enableable, [&](MenuNode& node, bool& changed) -> web::Result<Json> {
    node.enabled = *value;
    changed = true;
    return Json(nullptr);
  });
}

web::Result<Json> is_checked(const Invoke& invoke) {
  return property(invoke, {MenuKind::check},
                  [](MenuNode& node, bool&) -> web::Result<Json> { return Json(node.checked); });
}

web::Result<Json> set_checked(const Invoke& invoke) {
  auto value = args::required_bool(invoke, "checked");
  if (!value) return std::move(value).error();
  return property(invoke, {MenuKind::check},
                  [&](MenuNode& node, bool& changed) -> web::Result<Json> {
                    node.checked = *value;
                    changed = true;
                    return Json(nullptr);
                  });
}

web::Result<Json> set_accelerator(const Invoke& invoke) {
  if (!invoke.args.contains("accelerator"))
    return args::invalid(invoke, "accelerator", "missing required key");
  auto accelerator = read_accelerator(invoke, "accelerator", invoke.args.at("accelerator"));
  if (!accelerator) return std::move(accelerator).error();
  return property(invoke, with_accelerator,
                  [&](MenuNode& node, bool& changed) -> web::Result<Json> {
                    node.accelerator = *accelerator;
                    changed = true;
                    return Json(nullptr);
                  });
}

web::Result<Json> set_icon(const Invoke& invoke) {
  if (!invoke.args.contains("icon")) return args::invalid(invoke, "icon", "missing required key");
  auto icon = read_icon(invoke, "icon", invoke.args.at("icon"), *resource_table(invoke));
  if (!icon) return std::move(icon).error();
  return property(invoke, {MenuKind::icon, MenuKind::submenu},
                  [&](MenuNode& node, bool& changed) -> web::Result<Json> {
                    hold_icon(node, std::move(*icon));
                    changed = true;
                    return Json(nullptr);
                  });
}

// Another desktop's application menu bar has a "Window" and a "Help" menu of its own; this
// desktop has neither, so these check their argument and change nothing.
web::Result<Json> another_desktops_menu(const Invoke& invoke) {
  auto submenu = menu_by_rid(invoke, *resource_table(invoke), MenuKind::submenu);
  if (!submenu) return std::move(submenu).error();
  return Json(nullptr);
}

Command task(std::function<web::Result<Json>(const Invoke&)> handler) {
  return Command{std::move(handler), CommandThread::task};
}

}  // namespace

Plugin create_menu_plugin() {
  PluginBuilder builder = new_plugin_builder("menu");
  add_plugin_command(builder, "new", task(new_menu));
  add_plugin_command(builder, "append",
                     task([](const Invoke& invoke) { return add_items(invoke, SIZE_MAX); }));
  add_plugin_command(builder, "prepend",
                     task([](const Invoke& invoke) { return add_items(invoke, 0); }));
  add_plugin_command(builder, "insert",
                     task([](const Invoke& invoke) { return add_items(invoke, std::nullopt); }));
  add_plugin_command(builder, "remove", task(remove));
  add_plugin_command(builder, "remove_at", task(remove_at));
  add_plugin_command(builder, "items", task(items));
  add_plugin_command(builder, "get", task(get));
  add_plugin_command(builder, "popup", task(popup));
  add_plugin_command(builder, "create_default", task(create_default));
  add_plugin_command(builder, "set_as_app_menu", task(set_as_app_menu));
  add_plugin_command(builder, "set_as_window_menu", task(set_as_window_menu));
  add_plugin_command(builder, "text", task(text));
  add_plugin_command(builder, "set_text", task(set_text));
  add_plugin_command(builder, "is_enabled", task(is_enabled));
  add_plugin_command(builder, "set_enabled", task(set_enabled));
  add_plugin_command(builder, "is_checked", task(is_checked));
  add_plugin_command(builder, "set_checked", task(set_checked));
  add_plugin_command(builder, "set_accelerator", task(set_accelerator));
  add_plugin_command(builder, "set_icon", task(set_icon));
  add_plugin_command(builder, "set_as_windows_menu_for_nsapp", task(another_desktops_menu));
  add_plugin_command(builder, "set_as_help_menu_for_nsapp", task(another_desktops_menu));
  return std::move(*build_plugin(std::move(builder)));
}

}  // namespace vex::app
