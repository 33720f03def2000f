// Application events: validating names, storing listeners, and delivering an emit to the pages and
// to the native listeners. The delivery rules are stated in event_registry.hpp.
#include "platform/app/events.hpp"

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

#include "platform/app/app.hpp"
#include "platform/app/app_state.hpp"
#include "platform/app/resource_table.hpp"
#include "platform/app/event_registry.hpp"

namespace vex::app {
namespace {

constexpr bool is_event_name_char(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '/' || c == ':' || c == '_';
}

// The registries whose native listeners run on this thread right now, innermost last. A thread
// found here holds that registry's native_lock.
thread_local std::vector<const EventRegistry*> delivering_here;

// A linear search over the registries being delivered on this thread. True means this thread
// already holds that registry's native_lock, and locking a std::mutex twice from one thread is not
// allowed.
bool delivering_on_this_thread(const EventRegistry& registry) noexcept {
  return std::find(delivering_here.begin(), delivering_here.end(), &registry) !=
         delivering_here.end();
}

// Pushes the registry when built and pops it when destroyed, so the stack stays right even when
// delivery unwinds early. It cannot be copied, so each push pairs with exactly one pop.
class DeliveringScope {
 public:
  explicit DeliveringScope(const EventRegistry& registry) { delivering_here.push_back(&registry); }
  ~DeliveringScope() { delivering_here.pop_back(); }
  DeliveringScope(const DeliveringScope&) = delete;
  DeliveringScope& operator=(const DeliveringScope&) = delete;
};

// An empty emitted target means an emit to all targets, which reaches every listener; otherwise
// target_matches decides.
bool addressed_to(const EventTarget& registered,
                  const std::optional<EventTarget>& emitted) noexcept {
  return !emitted || target_matches(registered, *emitted);
}

// Invalid UTF-8 in a string is replaced rather than refused: an emit never fails on its payload.
std::string serialise_payload(const Json& payload) {
  // dump(-1, ...) writes compact text with no indentation, and false keeps non-ASCII characters as
  // UTF-8 rather than escapes.
  return payload.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void deliver_to_pages(const App& app, EventRegistry& registry, std::string_view name,
                      const std::optional<EventTarget>& target, const std::string& payload) {
  // Scripts are built under page_lock and evaluated only after it is released, so evaluate_script
  // never runs with the lock held.
  std::vector<std::pair<std::string, std::string>> scripts;  // web-view label, script
  std::set<std::string, std::less<>> managed;
  // The labels of the web views that exist now, used to drop the listeners of vanished ones.
  for (auto& webview : app.webviews()) managed.insert(std::move(webview.label));
  {
    std::lock_guard guard(registry.page_lock);
    // The listeners of a web view that is gone went with it.
    std::erase_if(registry.pages, [&](const auto& page) { return !managed.contains(page.first); });
    // The matching listeners of one web view are joined into one script, each followed by ";\n".
    // Each web view with a match gets a single evaluate_script call per emit.
    for (const auto& [label, listeners] : registry.pages) {
      std::string script;
      for (const PageListenerEntry& listener : listeners) {
        if (listener.name != name || !addressed_to(listener.target, target)) continue;
        script += page_dispatch_script(listener, payload);
        script += ";\n";
      }
      if (!script.empty()) scripts.emplace_back(label, std::move(script));
    }
  }
  for (auto& [label, script] : scripts) app.backend().evaluate_script(label, std::move(script));
}

// Runs the native listeners one delivery addresses. The caller holds registry.native_lock.
void run_native_listeners(EventRegistry& registry, const PendingDelivery& delivery) {
  // The matches and their shared listener pointers are copied first, so a listener that listens or
  // unlistens during the calls does not disturb the iteration over registry.native.
  std::vector<std::pair<std::uint32_t, std::shared_ptr<EventListener>>> matching;
  for (const auto& [id, entry] : registry.native) {
    if (entry.name == delivery.name && addressed_to(entry.target, delivery.target)) {
      matching.emplace_back(id, entry.listener);
    }
  }
  for (const auto& [id, listener] : matching) {
    // An earlier listener of this delivery may have removed this one.
    if (!registry.native.contains(id)) continue;
    try {
      (*listener)(Event{id, delivery.payload});
    } catch (...) {
      // A listener's failure is its own; the other listeners still hear the event.
    }
  }
}

// If this thread is already delivering for this registry, it holds native_lock; the emit is queued
// for the outer delivery instead of locking again.
void deliver_to_native_listeners(EventRegistry& registry, PendingDelivery delivery) {
  if (delivering_on_this_thread(registry)) {
    registry.pending.push_back(std::move(delivery));
    return;
  }
  std::lock_guard guard(registry.native_lock);
  DeliveringScope scope(registry);
  run_native_listeners(registry, delivery);
  // Then the emits the listeners made, in the order they made them; each may queue more.
  for (std::size_t i = 0; i < registry.pending.size(); ++i) {
    // Moved into a local because a listener's push_back may reallocate pending while this delivery
    // runs.
    PendingDelivery next = std::move(registry.pending[i]);
    run_native_listeners(registry, next);
  }
  // Cleared only after the whole queue has run, still under the lock, so the next outer delivery
  // starts with an empty queue.
  registry.pending.clear();
}

// The name is validated and the payload serialised once, before any delivery. A bad name or
// payload therefore fails with nothing delivered, and pages and native listeners get the same
// text.
web::Result<void> emit(const App& app, std::string_view name, std::optional<EventTarget> target,
                       const Json& payload) {
  auto valid = validate_event_name(name);
  if (!valid) return std::move(valid).error();
  std::string text;
  try {
    // Replacement keeps invalid UTF-8 from failing; any exception the dump still throws becomes an
    // error result.
    text = serialise_payload(payload);
  } catch (const std::exception& error) {
    return web::make_error("cannot serialise the payload of event `" + std::string(name) +
                           "`: " + error.what());
  }
  auto& registry = app.managed<EventRegistry>();
  deliver_to_pages(app, registry, name, target, text);
  deliver_to_native_listeners(
      registry, PendingDelivery{std::string(name), std::move(target), std::move(text)});
  return {};
}

// Applies a change to registry.native under native_lock. It skips the lock when this thread is
// already delivering for the registry and holds it, which is what lets listeners listen and
// unlisten from inside a callback.
template <class F>
auto with_native_listeners(EventRegistry& registry, F&& change) {
  if (delivering_on_this_thread(registry)) return change();
  std::lock_guard guard(registry.native_lock);
  return change();
}

}  // namespace

std::uint32_t EventRegistry::next_id() {
  // The atomic increment hands out distinct values across threads. When the counter wraps from
  // 4294967295 to 0, zero is skipped and the next id is 1.
  std::uint32_t id = ++last_id_;
  while (id == 0) id = ++last_id_;  // after a wrap-around
  return id;
}

web::Result<std::string> validate_event_name(std::string_view name) {
  if (name.empty()) return web::make_error("an event name must not be empty");
  // Only ASCII letters, digits and - / : _ pass; e.g. "window:resize" is valid, but "my event"
  // fails on its space.
  if (!std::all_of(name.begin(), name.end(), is_event_name_char)) {
    return web::make_error("invalid event name `" + std::string(name) +
                           "`: only letters, digits, \"-\", \"/\", \":\" and \"_\" are allowed");
  }
  return std::string(name);
}

// Kind names match exactly and case-sensitively. {"kind":"Window","label":"main"} gives a window
// target labelled main; {"kind":"window"} is an unknown kind.
web::Result<EventTarget> parse_event_target(const Json& value) {
  if (!value.is_object()) return web::make_error("an event target must be an object");
  auto kind_field = value.find("kind");
  if (kind_field == value.end() || !kind_field->is_string()) {
    return web::make_error("an event target needs a `kind` text");
  }
  const auto& kind = kind_field->get_ref<const std::string&>();
  EventTarget target;
  if (kind == "Any") {
    target.kind = EventTarget::Kind::any;
  } else if (kind == "App") {
    target.kind = EventTarget::Kind::app;
  } else if (kind == "Window") {
    target.kind = EventTarget::Kind::window;
  } else if (kind == "Webview") {
    target.kind = EventTarget::Kind::webview;
  } else if (kind == "WebviewWindow") {
    target.kind = EventTarget::Kind::webview_window;
  } else if (kind == "AnyLabel") {
    target.kind = EventTarget::Kind::any_label;
  } else {
    return web::make_error("unknown event target kind `" + kind + "`");
  }
  // Any and App carry no label, so a "label" given with them is ignored.
  if (target.kind == EventTarget::Kind::any || target.kind == EventTarget::Kind::app) return target;
  auto label = value.find("label");
  if (label == value.end() || !label->is_string()) {
    return web::make_error("an event target of kind `" + kind + "` needs a `label` text");
  }
  target.label = label->get<std::string>();
  return target;
}

// Worked cases: a window emit to "main" reaches window, webview_window and any_label listeners on
// "main", but not a webview listener. A webview_window emit reaches all four label kinds there.
// App is settled before labels are compared, so it matches only App.
bool target_matches(const EventTarget& registered, const EventTarget& emitted) noexcept {
  using Kind = EventTarget::Kind;
  if (emitted.kind == Kind::any || registered.kind == Kind::any) return true;
  if (emitted.kind == Kind::app || registered.kind == Kind::app)
    return emitted.kind == registered.kind;
  if (registered.label != emitted.label) return false;
  switch (emitted.kind) {
    case Kind::window:
      return registered.kind != Kind::webview;
    case Kind::webview:
      return registered.kind != Kind::window;
    default:  // webview_window, any_label
      return true;
  }
}

// The listener is wrapped in a shared_ptr so that a delivery's copy keeps it alive through a call,
// even if it is unlistened meanwhile.
std::uint32_t listen_app_event(const App& app, std::string name, EventTarget target,
                               EventListener listener) {
  auto& registry = app.managed<EventRegistry>();
  const std::uint32_t id = registry.next_id();
  auto shared = std::make_shared<EventListener>(std::move(listener));
  with_native_listeners(registry, [&] {
    registry.native.emplace(
        id, NativeListenerEntry{std::move(name), std::move(target), std::move(shared)});
  });
  return id;
}

void unlisten_app_event(const App& app, std::uint32_t id) {
  auto& registry = app.managed<EventRegistry>();
  // The listener's function is released after the lock, so a listener that owns something whose
  // destruction emits cannot deadlock.
  std::shared_ptr<EventListener> released;
  with_native_listeners(registry, [&] {
    auto found = registry.native.find(id);
    // An unknown id, or one already removed, is ignored.
    if (found == registry.native.end()) return;
    released = std::move(found->second.listener);
    registry.native.erase(found);
  });
}

web::Result<void> emit_app_event(const App& app, std::string_view name, const Json& payload) {
  return emit(app, name, std::nullopt, payload);
}

web::Result<void> emit_app_event_to(const App& app, const EventTarget& target,
                                    std::string_view name, const Json& payload) {
  // An Any target is passed on as no target, which addressed_to treats as reaching every listener.
  if (target.kind == EventTarget::Kind::any) return emit(app, name, std::nullopt, payload);
  return emit(app, name, target, payload);
}

std::uint32_t listen_page_event(const App& app, std::string_view webview_label, std::string name,
                                EventTarget target, std::uint32_t handler) {
  auto& registry = app.managed<EventRegistry>();
  const std::uint32_t id = registry.next_id();
  // Page listeners are touched only under page_lock, which deliver_to_pages releases before
  // running scripts.
  std::lock_guard guard(registry.page_lock);
  auto page = registry.pages.find(webview_label);
  // The first listener of a label creates its list. The label is not checked against existing web
  // views here; a list for a missing one is dropped at the next emit.
  if (page == registry.pages.end())
    page =
        registry.pages.emplace(std::string(webview_label), std::vector<PageListenerEntry>{}).first;
  page->second.push_back(PageListenerEntry{id, std::move(name), std::move(target), handler});
  return id;
}

bool unlisten_page_event(const App& app, std::string_view webview_label, std::string_view name,
                         std::uint32_t id) {
  auto& registry = app.managed<EventRegistry>();
  std::lock_guard guard(registry.page_lock);
  auto page = registry.pages.find(webview_label);
  if (page == registry.pages.end()) return false;
  auto& listeners = page->second;
  // Both id and name must match, so naming the wrong event for an id removes nothing.
  auto found = std::find_if(
      listeners.begin(), listeners.end(),
      [&](const PageListenerEntry& entry) { return entry.id == id && entry.name == name; });
  if (found == listeners.end()) return false;
  listeners.erase(found);
  return true;
}

void forget_page_listeners(const App& app, std::string_view webview_label) {
  auto& registry = app.managed<EventRegistry>();
  std::lock_guard guard(registry.page_lock);
  auto page = registry.pages.find(webview_label);
  if (page != registry.pages.end()) registry.pages.erase(page);
}

// A new document replaced the page: its listeners and the resources it held are gone with it. A
// replaced document never comes back to life (the backend keeps no back/forward cache: Back loads
// the page afresh), so nothing dropped here is still held by a live page.
void AppState::on_page_committed(std::string_view webview_label, std::string_view url) {
  // The URL is not needed: any committed document drops the previous page's listeners and
  // resources.
  static_cast<void>(url);
  forget_page_listeners(handle(), webview_label);
  handle().managed<ResourceTables>().forget(webview_label);
}

std::string page_dispatch_script(const PageListenerEntry& listener, std::string_view payload_json) {
  // The event name is JSON-encoded so that quotes or backslashes cannot break the script. The ids
  // are plain decimal numbers, and payload_json is inserted as it is, being JSON text already.
  std::string script = "window.__vexloraBridge.dispatchEvent({\"event\":";
  script += Json(listener.name).dump(-1, ' ', false, Json::error_handler_t::replace);
  script += ",\"id\":";
  script += std::to_string(listener.id);
  script += ",\"handler\":";
  script += std::to_string(listener.handler);
  script += ",\"payload\":";
  script += payload_json;
  script += "})";
  return script;
}

}  // namespace vex::app
