// The event family: the page listens for, stops listening to, and emits application events.
//
//   listen    {event, target, handler} -> the listener's id. The page's callback `handler` runs for
//             every event of that name addressed to `target` (see target_matches), until the page
//             calls unlisten or is replaced by another document.
//   unlisten  {event, eventId} -> null. Removes one of the calling web view's own listeners; a page
//             cannot remove another web view's listeners nor a native one.
//   emit      {event, payload?} -> null. To all targets: every page listener of that name and every
//             native listener of that name (the deep-link relay, for one, hears the page's
//             "deep-link://new-url").
//   emit_to   {target, event, payload?} -> null. To the listeners registered for a matching target.
#include <string>
#include <utility>

#include "platform/app/core_plugins.hpp"
#include "platform/app/event_registry.hpp"
#include "platform/app/events.hpp"
#include "platform/app/plugins/bridge_args.hpp"

namespace vex::app {
namespace {

namespace args = bridge_args;

web::Result<std::string> event_name(const Invoke& invoke) {
  auto name = args::required_string(invoke, "event");
  if (!name) return name;
  auto valid = validate_event_name(*name);
  if (!valid) return args::invalid(invoke, "event", valid.error().description);
  return valid;
}

web::Result<EventTarget> event_target(const Invoke& invoke) {
  auto found = invoke.args.find("target");
  if (found == invoke.args.end()) return args::invalid(invoke, "target", "missing required key");
  auto target = parse_event_target(*found);
  if (!target) return args::invalid(invoke, "target", target.error().description);
  return target;
}

web::Result<Json> listen(const Invoke& invoke) {
  auto name = event_name(invoke);
  if (!name) return std::move(name).error();
  auto target = event_target(invoke);
  if (!target) return std::move(target).error();
  auto handler = args::required_u32(invoke, "handler");
  if (!handler) return std::move(handler).error();
  return Json(listen_page_event(invoke.app, invoke.webview.label, std::move(*name),
                                std::move(*target), *handler));
}

web::Result<Json> unlisten(const Invoke& invoke) {
  auto name = event_name(invoke);
  if (!name) return std::move(name).error();
  auto id = args::required_u32(invoke, "eventId");
  if (!id) return std::move(id).error();
  // Removing a listener that is already gone is not an error: the page's own bookkeeping may run
  // after a removal it asked for twice.
  static_cast<void>(unlisten_page_event(invoke.app, invoke.webview.label, *name, *id));
  return Json(nullptr);
}

web::Result<Json> emit(const Invoke& invoke) {
  auto name = event_name(invoke);
  if (!name) return std::move(name).error();
  auto emitted = emit_app_event(invoke.app, *name, args::optional_value(invoke, "payload"));
  if (!emitted) return std::move(emitted).error();
  return Json(nullptr);
}

web::Result<Json> emit_to(const Invoke& invoke) {
  auto target = event_target(invoke);
  if (!target) return std::move(target).error();
  auto name = event_name(invoke);
  if (!name) return std::move(name).error();
  auto emitted =
      emit_app_event_to(invoke.app, *target, *name, args::optional_value(invoke, "payload"));
  if (!emitted) return std::move(emitted).error();
  return Json(nullptr);
}

}  // namespace

Plugin create_event_plugin() {
  PluginBuilder builder = new_plugin_builder("event");
  add_plugin_command(builder, "listen", Command{listen, CommandThread::task});
  add_plugin_command(builder, "unlisten", Command{unlisten, CommandThread::task});
  add_plugin_command(builder, "emit", Command{emit, CommandThread::task});
  add_plugin_command(builder, "emit_to", Command{emit_to, CommandThread::task});
  return std::move(*build_plugin(std::move(builder)));
}

}  // namespace vex::app
