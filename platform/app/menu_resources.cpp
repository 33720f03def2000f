/*
 * Turns the page's live menu tree into the backend's MenuSpec and answers lookups over it.
 * menu_snapshot drives item_snapshot, which copies each node's fields by kind and recurses into
 * submenus while all levels draw on one shared item budget. menu_contains and find_menu_items walk
 * the same tree with visited sets, so a node reached through more than one path is handled once.
 * Callers hold MenuRegistry::lock for all of these.
 */
#include "platform/app/menu_resources.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace vex::app {

namespace {

// Names are matched exactly and case-sensitively in both directions; a name not listed parses to
// nullopt.
constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kind_names{{
    {MenuKind::menu, "Menu"},
    {MenuKind::menu_item, "MenuItem"},
    {MenuKind::predefined, "Predefined"},
    {MenuKind::check, "Check"},
    {MenuKind::icon, "Icon"},
    {MenuKind::submenu, "Submenu"},
}};

// `budget` counts down the items a snapshot may still hold.
MenuItemSpec item_snapshot(const MenuNode& node, std::size_t depth, std::size_t& budget) {
  MenuItemSpec spec;
  // Callers only call this while budget is above zero, so each item is counted; a submenu's loop
  // then stops once budget reaches zero and leaves its remaining items out.
  if (budget > 0) --budget;
  spec.id = node.id;
  spec.text = node.text;
  spec.enabled = node.enabled;
  switch (node.kind) {
    case MenuKind::menu:  // a menu is never an item; nesting is refused when it is built
    case MenuKind::submenu:
      spec.kind = MenuItemSpec::Kind::submenu;
      spec.icon = node.icon;
      // A submenu at depth max_menu_depth (32) is shown with no children; top-level items sit at
      // depth 1.
      if (depth < max_menu_depth) {
        for (const auto& child : node.items) {
          if (budget == 0) break;
          spec.items.push_back(item_snapshot(*child, depth + 1, budget));
        }
      }
      break;
    case MenuKind::menu_item:
      spec.kind = MenuItemSpec::Kind::normal;
      spec.accelerator = node.accelerator;
      break;
    case MenuKind::check:
      spec.kind = MenuItemSpec::Kind::check;
      spec.checked = node.checked;
      spec.accelerator = node.accelerator;
      break;
    case MenuKind::icon:
      spec.kind = MenuItemSpec::Kind::icon;
      spec.icon = node.icon;
      spec.accelerator = node.accelerator;
      break;
    case MenuKind::predefined:
      spec.kind = MenuItemSpec::Kind::predefined;
      spec.predefined = node.predefined;
      spec.about = node.about;
      break;
  }
  return spec;
}

// Depth-first; a submenu shared by several menus is searched once.
void collect_items(const MenuNode& node, std::string_view id, std::size_t depth,
                   std::vector<std::shared_ptr<MenuNode>>& found, std::set<const MenuNode*>& seen) {
  if (depth > max_menu_depth) return;
  for (const auto& child : node.items) {
    // A node reached a second time through a shared submenu is neither matched nor descended
    // again, so it appears in `found` at most once.
    if (!seen.insert(child.get()).second) continue;
    if (child->id == id) found.push_back(child);
    if (child->has_items()) collect_items(*child, id, depth + 1, found, seen);
  }
}

}  // namespace

std::optional<MenuKind> parse_menu_kind(std::string_view name) {
  for (const auto& [kind, text] : kind_names) {
    if (text == name) return kind;
  }
  return std::nullopt;
}

std::string_view menu_kind_name(MenuKind kind) {
  for (const auto& [candidate, text] : kind_names) {
    if (candidate == kind) return text;
  }
  // An enum value missing from the table gives an empty name.
  return {};
}

// Pre-increment, so the first id is "vexkit-menu-1"; last_id_ is guarded by lock, which callers
// must hold.
std::string MenuRegistry::next_id() { return "vexkit-menu-" + std::to_string(++last_id_); }

bool menu_contains(const MenuNode& root, const MenuNode& node) {
  // Iterative, with a visited set: shared submenus are walked once.
  std::vector<const MenuNode*> pending{&root};
  std::set<const MenuNode*> seen;
  while (!pending.empty()) {
    const MenuNode* current = pending.back();
    pending.pop_back();
    // Tested before the visited check, so `root` itself counts as containing `node`.
    if (current == &node) return true;
    if (!seen.insert(current).second) continue;
    for (const auto& child : current->items) pending.push_back(child.get());
  }
  return false;
}

std::vector<std::shared_ptr<MenuNode>> find_menu_items(const MenuNode& root, std::string_view id) {
  std::vector<std::shared_ptr<MenuNode>> found;
  std::set<const MenuNode*> seen;
  collect_items(root, id, 0, found, seen);
  return found;
}

web::Result<MenuSpec> menu_snapshot(const MenuNode& menu) {
  MenuSpec spec;
  spec.id = menu.id;
  // One over the limit, so zero means an item beyond it was taken: with 10000, exactly 10000 items
  // leave budget at 1, while the 10001st brings it to 0 and the snapshot is refused.
  std::size_t budget = max_menu_snapshot_items + 1;
  for (const auto& child : menu.items) {
    if (budget == 0) break;
    spec.items.push_back(item_snapshot(*child, 1, budget));
  }
  if (budget == 0) {
    return web::make_error("menu `" + menu.id + "` has more than " +
                           std::to_string(max_menu_snapshot_items) + " items in all");
  }
  return spec;
}

}  // namespace vex::app
