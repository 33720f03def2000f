// The page's resource table: objects the page holds by a numeric id (menus, menu items, images)
// while the host keeps the object itself. One table per web view; "plugin:resources|close" releases
// any entry. An object stays alive while something else still holds it (a menu shown as a window's
// menu bar keeps its items after the page closed their ids).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/app/plugin.hpp"

namespace vex::app {

// Resource ids are unique across the application's tables for the life of the application; 0 is
// never handed out.
using ResourceId = std::uint32_t;

class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  // Adds the resource under a new id.
  ResourceId add(std::shared_ptr<Resource> resource);
  // The id under which the table holds this resource, adding it under a new id if it holds none.
  ResourceId id_of(const std::shared_ptr<Resource>& resource);
  [[nodiscard]] std::shared_ptr<Resource> get(ResourceId id) const;
  template <class T>
  [[nodiscard]] std::shared_ptr<T> get_as(ResourceId id) const {
    return std::dynamic_pointer_cast<T>(get(id));
  }
  // Releases the table's hold on one entry; false if it has none of that id.
  bool close(ResourceId id);
  [[nodiscard]] std::size_t size() const;

 private:
  mutable std::mutex lock_;
  std::map<ResourceId, std::shared_ptr<Resource>> entries_;
};

// The tables of all web views (App::managed<ResourceTables>()).
class ResourceTables {
 public:
  std::shared_ptr<ResourceTable> of(std::string_view webview_label);
  // Drops a web view's table and with it the table's hold on its entries.
  void forget(std::string_view webview_label);

 private:
  std::mutex lock_;
  std::map<std::string, std::shared_ptr<ResourceTable>, std::less<>> tables_;
};

// The calling web view's table.
std::shared_ptr<ResourceTable> resource_table(const Invoke& invoke);

}  // namespace vex::app
