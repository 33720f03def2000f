#include "platform/app/resource_table.hpp"

#include <atomic>
#include <utility>

#include "platform/app/app.hpp"

namespace vex::app {

namespace {
std::atomic<ResourceId> last_resource_id{0};
}  // namespace

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  const ResourceId id = ++last_resource_id;
  std::lock_guard guard(lock_);
  entries_.emplace(id, std::move(resource));
  return id;
}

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
  auto found = tables_.find(webview_label);
  if (found == tables_.end()) found = tables_.emplace(std::string(webview_label), std::make_shared<ResourceTable>()).first;
  return found->second;
}

void ResourceTables::forget(std::string_view webview_label) {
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
