// The page's live menus: menus, submenus and items held in the page's resource table, shared
// between the menus that contain them. Every change goes through MenuRegistry::lock; a menu shown
// or installed is handed to the backend as a MenuSpec snapshot (menu_model.hpp).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/menu_model.hpp"
#include "platform/app/resource_table.hpp"
#include "platform/web/result.hpp"

namespace vex::app {

// The page's kinds: "Menu", "MenuItem", "Predefined", "Check", "Icon", "Submenu".
enum class MenuKind : std::uint8_t { menu, menu_item, predefined, check, icon, submenu };
std::optional<MenuKind> parse_menu_kind(std::string_view name);
std::string_view menu_kind_name(MenuKind kind);

// Menus nest at most this deep: deeper submenus are left out of what the backend is shown (a page
// that builds them only hides its own items), and the page's descriptions may not nest deeper.
inline constexpr std::size_t max_menu_depth = 32;
// A menu shown or installed holds at most this many items in all, counting every appearance of a
// shared submenu.
inline constexpr std::size_t max_menu_snapshot_items = 10000;

class MenuNode final : public Resource {
 public:
  MenuNode(MenuKind kind_value, std::string id_value) : kind(kind_value), id(std::move(id_value)) {}
  const MenuKind kind;
  const std::string id;
  [[nodiscard]] bool has_items() const noexcept {
    return kind == MenuKind::menu || kind == MenuKind::submenu;
  }

  // Guarded by MenuRegistry::lock once the node is in a table.
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<Accelerator> accelerator;
  std::optional<IconImage> icon;
  MemoryCharge icon_charge;  // the icon's share of the page's memory budget
  PredefinedMenuItem predefined = PredefinedMenuItem::separator;
  std::optional<AboutMetadata> about;
  std::vector<std::shared_ptr<MenuNode>> items;
  // The page callback that the page's `new` named for this object (the core page API's `action`),
  // and the web view whose page it lives in.
  std::optional<std::uint32_t> handler;
  std::string handler_webview;
};

// The application's menus (App::managed<MenuRegistry>()).
class MenuRegistry {
 public:
  std::mutex lock;
  std::shared_ptr<MenuNode> app_menu;  // guarded by lock
  std::map<std::string, std::shared_ptr<MenuNode>, std::less<>>
      window_menus;  // by window label; guarded

  // An id for an item the page did not name; unique for the life of the application.
  std::string next_id();

 private:
  std::uint64_t last_id_ = 0;  // guarded by lock
};

// With the registry's lock held:
// Whether `node` is `root` or lies anywhere inside it.
bool menu_contains(const MenuNode& root, const MenuNode& node);
// Every item of `root`'s tree whose id is `id`, in depth-first order.
std::vector<std::shared_ptr<MenuNode>> find_menu_items(const MenuNode& root, std::string_view id);
// The backend's description of a menu; an error when it would hold more than
// max_menu_snapshot_items items.
web::Result<MenuSpec> menu_snapshot(const MenuNode& menu);

}  // namespace vex::app
