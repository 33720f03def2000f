// The page's resource table: objects the page holds by a numeric id (menus, menu items, images)
// while the host keeps the object itself. One table per web view, with a memory budget;
// "plugin:resources|close" releases any entry. An object stays alive while something else still
// holds it (a menu shown as a window's menu bar keeps its items after the page closed their ids).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/app/plugin.hpp"
#include "platform/web/result.hpp"

namespace vex::app {

// Resource ids are unique across the application's tables for the life of the application; 0 is
// never handed out.
using ResourceId = std::uint32_t;

class Resource {
 public:
  virtual ~Resource() = default;
};

// The memory a page may hold through its resource table (decoded images' pixels, and the decoder's
// memory while it decodes one): four images of the largest size (max_image_pixels), a few hundred
// MiB being in line with what a page may allocate for itself in the engine.
inline constexpr std::uint64_t page_memory_budget = std::uint64_t{256} << 20U;

class MemoryBudget;

// A share of one table's memory budget, held by what uses the memory and given back when it is
// destroyed (when the last holder of the resource lets it go), even after the table is gone.
class MemoryCharge {
 public:
  MemoryCharge() = default;
  MemoryCharge(std::shared_ptr<MemoryBudget> budget, std::uint64_t bytes)
      : budget_(std::move(budget)), bytes_(bytes) {}
  MemoryCharge(MemoryCharge&& other) noexcept;
  MemoryCharge& operator=(MemoryCharge&& other) noexcept;
  MemoryCharge(const MemoryCharge&) = delete;
  MemoryCharge& operator=(const MemoryCharge&) = delete;
  ~MemoryCharge();

  [[nodiscard]] std::uint64_t bytes() const noexcept { return bytes_; }
  // Gives back all but `bytes` of the share (no more than it holds).
  void shrink_to(std::uint64_t bytes) noexcept;

 private:
  std::shared_ptr<MemoryBudget> budget_;
  std::uint64_t bytes_ = 0;
};

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t limit) : limit_(limit) {}
  // A share of `bytes`, or an error naming what is in use when it would take the total past the
  // limit. `what` says what the memory is for.
  static web::Result<MemoryCharge> charge(const std::shared_ptr<MemoryBudget>& budget,
                                          std::uint64_t bytes, std::string_view what);
  [[nodiscard]] std::uint64_t in_use() const;
  void give_back(std::uint64_t bytes) noexcept;

 private:
  mutable std::mutex lock_;
  std::uint64_t limit_;
  std::uint64_t used_ = 0;
};

class ResourceTable {
 public:
  ResourceTable() : budget_(std::make_shared<MemoryBudget>(page_memory_budget)) {}
  // A share of this table's memory budget (see page_memory_budget).
  web::Result<MemoryCharge> charge(std::uint64_t bytes, std::string_view what) {
    return MemoryBudget::charge(budget_, bytes, what);
  }
  [[nodiscard]] std::uint64_t memory_in_use() const { return budget_->in_use(); }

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
  std::shared_ptr<MemoryBudget> budget_;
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
