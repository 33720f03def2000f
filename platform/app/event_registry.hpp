// The application's event registry: native listeners and the listeners of the pages, one registry
// per application (App::managed<EventRegistry>()). Private to the platform layer; the public face
// is events.hpp.
//
// Delivery rules (see events.cpp for the code):
// - An emit delivers to the pages first, then to the native listeners.
// - Native listeners run synchronously on the emitting thread while `native_lock` is held. An
//   emit made by a native listener (on that same thread) still reaches the pages at once, but its
//   native deliveries are queued and run, in order, once the outer delivery has finished its own
//   listeners: no deadlock and no lost event. Listening and unlistening from inside a native
//   listener are allowed and take effect at once.
// - Page listeners are kept per web view and forgotten when that web view's page is replaced or
//   the web view goes (forget_page_listeners).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/events.hpp"
#include "platform/app/json.hpp"
#include "platform/web/result.hpp"

namespace vex::app {

struct NativeListenerEntry {
  std::string name;
  EventTarget target;
  std::shared_ptr<EventListener> listener;
};

struct PageListenerEntry {
  std::uint32_t id = 0;
  std::string name;
  EventTarget target;
  std::uint32_t handler = 0;  // the page's callback id (core.js transformCallback)
};

// One emit waiting for its native delivery (emitted from inside a native listener).
struct PendingDelivery {
  std::string name;
  std::optional<EventTarget> target;  // none: addressed to all targets
  std::string payload;                // JSON text
};

class EventRegistry {
 public:
  // Ids of native and page listeners come from one counter: unique for the life of the
  // application (0 is never handed out).
  std::uint32_t next_id();

  // Held while native listeners run; see the rules above.
  std::mutex native_lock;
  std::map<std::uint32_t, NativeListenerEntry> native;  // guarded by native_lock
  std::vector<PendingDelivery> pending;                 // guarded by native_lock

  std::mutex page_lock;  // never held while calling out
  std::map<std::string, std::vector<PageListenerEntry>, std::less<>> pages;  // by web-view label

 private:
  std::atomic<std::uint32_t> last_id_{0};
};

// Reads an event target as the page writes it: {"kind": "Any" | "App" | "Window" | "Webview" |
// "WebviewWindow" | "AnyLabel", "label": text (for the four kinds that name a label)}.
web::Result<EventTarget> parse_event_target(const Json& value);

// Whether an emit addressed to `emitted` reaches a listener registered for `registered`:
// - a listener registered for `any` hears every emit;
// - an `app` listener hears emits addressed to the application only;
// - a label listener hears emits addressed to its label with a compatible kind: a window emit
//   reaches window, webview_window and any_label listeners of that label; a webview emit reaches
//   webview, webview_window and any_label listeners; webview_window and any_label emits reach
//   every label listener of that label;
// - an emit addressed to `any` is an emit to all targets and reaches everybody.
bool target_matches(const EventTarget& registered, const EventTarget& emitted) noexcept;

// A page listener of the web view `webview_label`; gives its id.
std::uint32_t listen_page_event(const App& app, std::string_view webview_label, std::string name,
                                EventTarget target, std::uint32_t handler);
// Removes the page listener `id` of the web view `webview_label` if it listens for `name`; a page
// can remove only its own listeners. Gives whether one was removed.
bool unlisten_page_event(const App& app, std::string_view webview_label, std::string_view name,
                         std::uint32_t id);

// The script that runs a page listener's callback: core.js defines dispatchEvent.
std::string page_dispatch_script(const PageListenerEntry& listener, std::string_view payload_json);

}  // namespace vex::app
