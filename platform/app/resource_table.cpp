/*
 * Per-web-view resource tables, and the memory budget that each table hands out in charges. Ids
 * come from one process-wide atomic counter, so no id repeats across tables. Each ResourceTable
 * guards its map with its own mutex, and ResourceTables creates a web view's table on first
 * request by label. A MemoryCharge holds its budget through a shared pointer and returns its bytes
 * when it shrinks or is destroyed, so the accounting outlives the table that issued the charge.
 */
#include "platform/app/resource_table.hpp"

#include <atomic>
#include <utility>

#include "platform/app/app.hpp"

namespace vex::app {

namespace {
std::atomic<ResourceId> last_resource_id{0};
}  // namespace

// The moved-from charge is left holding zero bytes, so its destructor gives nothing back a second
// time.
MemoryCharge::MemoryCharge(MemoryCharge&& other) noexcept
    : budget_(std::move(other.budget_)), bytes_(std::exchange(other.bytes_, 0)) {}

MemoryCharge& MemoryCharge::operator=(MemoryCharge&& other) noexcept {
  if (this != &other) {
    // The charge's own bytes are given back before it takes over the other's. Assigning over a
    // live charge therefore does not keep its old share counted.
    shrink_to(0);
    budget_ = std::move(other.budget_);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

MemoryCharge::~MemoryCharge() { shrink_to(0); }

void MemoryCharge::shrink_to(std::uint64_t bytes) noexcept {
  // A charge can only shrink. A target at or above the current share changes nothing, and so does
  // a charge without a budget (default-built or moved from).
  if (budget_ == nullptr || bytes >= bytes_) return;
  budget_->give_back(bytes_ - bytes);
  bytes_ = bytes;
}

web::Result<MemoryCharge> MemoryBudget::charge(const std::shared_ptr<MemoryBudget>& budget,
                                               std::uint64_t bytes, std::string_view what) {
  std::lock_guard guard(budget->lock_);
  // Comparing against limit minus used, rather than used plus bytes, keeps a huge request from
  // overflowing the sum. Because used never passes limit, the subtraction cannot wrap. Example:
  // with 256 MiB as the limit and 200 MiB in use, a 64 MiB request is refused.
  if (bytes > budget->limit_ - budget->used_) {
    return web::make_error("the page's memory budget of " + std::to_string(budget->limit_) +
                           " bytes does not hold " + std::string(what) + " (" +
                           std::to_string(bytes) + " bytes; " + std::to_string(budget->used_) +
                           " in use): close resources the page no longer needs");
  }
  budget->used_ += bytes;
  return MemoryCharge(budget, bytes);
}

std::uint64_t MemoryBudget::in_use() const {
  std::lock_guard guard(lock_);
  return used_;
}

void MemoryBudget::give_back(std::uint64_t bytes) noexcept {
  std::lock_guard guard(lock_);
  used_ -= bytes;
}

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  // The counter is pre-incremented, so the first id is 1. The id is taken before the table's lock,
  // since the counter is atomic on its own.
  const ResourceId id = ++last_resource_id;
  std::lock_guard guard(lock_);
  entries_.emplace(id, std::move(resource));
  return id;
}

// A linear search by pointer identity. The lock is released before add is called, because add
// takes the same non-recursive mutex.
ResourceId ResourceTable::id_of(const std::shared_ptr<Resource>& resource) {
  {
    std::lock_guard guard(lock_);
    for (const auto& [id, held] : entries_) {
      if (held == resource) return id;
    }
  }
  return add(resource);
}

std::shared_ptr<Resource> ResourceTable::get(ResourceId id) const {
  std::lock_guard guard(lock_);
  auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : found->second;
}

bool ResourceTable::close(ResourceId id) {
  // Declared before the guard so that it is destroyed after the guard. A resource whose destructor
  // calls back into this table then does not run while the lock is held.
  std::shared_ptr<Resource> released;  // destroyed after the lock is let go
  std::lock_guard guard(lock_);
  auto found = entries_.find(id);
  if (found == entries_.end()) return false;
  released = std::move(found->second);
  entries_.erase(found);
  return true;
}

std::size_t ResourceTable::size() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

std::shared_ptr<ResourceTable> ResourceTables::of(std::string_view webview_label) {
  std::lock_guard guard(lock_);
  // The transparent comparator lets the string_view label be looked up without building a
  // std::string.
  auto found = tables_.find(webview_label);
  if (found == tables_.end())
    found = tables_.emplace(std::string(webview_label), std::make_shared<ResourceTable>()).first;
  return found->second;
}

void ResourceTables::forget(std::string_view webview_label) {
  // As in close, the table is released only after the lock, since dropping it may destroy its
  // entries.
  std::shared_ptr<ResourceTable> released;
  std::lock_guard guard(lock_);
  auto found = tables_.find(webview_label);
  if (found == tables_.end()) return;
  released = std::move(found->second);
  tables_.erase(found);
}

std::shared_ptr<ResourceTable> resource_table(const Invoke& invoke) {
  return invoke.app.managed<ResourceTables>().of(invoke.webview.label);
}

}  // namespace vex::app
