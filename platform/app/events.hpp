// Application events: listeners of the pages and native listeners, emitted to all or to one target.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/app/json.hpp"
#include "platform/web/result.hpp"

namespace vex::app {

class App;

struct EventTarget {
  enum class Kind : std::uint8_t { any, app, window, webview, webview_window, any_label };
  Kind kind = Kind::any;
  std::string label;  // for window, webview, webview_window and any_label
};

struct Event {
  std::uint32_t id;     // the listener's id
  std::string payload;  // JSON text
};

using EventListener = std::function<void(Event event)>;

// Every character must be an ASCII letter or digit or one of "-", "/", ":", "_"; not empty.
web::Result<std::string> validate_event_name(std::string_view name);

// Stores a native listener; the id is unique for the life of the application.
std::uint32_t listen_app_event(const App& app, std::string name, EventTarget target,
                               EventListener listener);
void unlisten_app_event(const App& app, std::uint32_t id);

// Serialises `payload` and delivers it to the page listeners of every web view and to every
// native listener of that name.
web::Result<void> emit_app_event(const App& app, std::string_view name, const Json& payload);
// To one target: only the listeners registered for a matching target (target_matches in
// event_registry.hpp). A listener registered for `any` hears every emit; one registered for `app`
// hears only emits to the application (or to all targets); a label listener hears emits to its
// label of a compatible kind. An emit to `any` is an emit to all targets.
web::Result<void> emit_app_event_to(const App& app, const EventTarget& target,
                                    std::string_view name, const Json& payload);

// Forgets the page listeners of a web view: its page was replaced by another document, or the web
// view is gone. The platform calls it; listeners of a page never outlive that page.
void forget_page_listeners(const App& app, std::string_view webview_label);

}  // namespace vex::app
