// The module that every web process of the GTK backend's web views loads. It tells the window's
// own navigations from those of the frames inside the page, which the window's process cannot:
// WebKitGTK's navigation policy there does not say which frame navigates. Here every request
// passes "send-request" before it is sent, labelled by the engine with its destination
// (request_kind.hpp). A frame's document and every subresource go ahead; each request that may be
// the page's own document, redirects included, is put to the window's process, which asks the
// navigation guard, and a refused one is rewritten so that it never leaves the program.
//
// Nothing here decides on its own. Without a connection to the window's process (which set the
// module up and so expects it to ask) every request that may be a page's own document is refused:
// the window's process may already leave a page's navigations to the modules because another web
// process attached that page.
#include <webkit2/webkit-web-extension.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/backend/gtk/web_process/request_kind.hpp"
#include "platform/backend/gtk/web_process/web_process_protocol.hpp"

namespace vex::app::web_process {

namespace {

// The connection to the window's process (null when it could not be made); lives as long as the
// web process.
struct ModuleState {
  WebKitWebExtension* extension = nullptr;
  GDBusConnection* window_process = nullptr;
  // The module's own script world: the page's scripts cannot reach into it or change what it sees.
  WebKitScriptWorld* world = nullptr;
};

constexpr const char* kPagesInterfaceXml =
    "<node><interface name='com.vexlora.WebProcess.Pages'>"
    "<method name='HasFrames'><arg type='t' name='page' direction='in'/>"
    "<arg type='b' name='frames' direction='out'/></method></interface></node>";

// Whether the page holds a frame: one the window lists, or an element that makes one anywhere in
// the document, open shadow trees included (the window does not list those). A closed shadow tree
// cannot be looked into; a frame there counts as none, so its refused navigations are refused.
constexpr const char* kHasFramesScript = R"js((function () {
  if (window.length > 0) return true;
  var roots = [document];
  while (roots.length > 0) {
    var walker = document.createTreeWalker(roots.pop(), NodeFilter.SHOW_ELEMENT);
    for (var e = walker.nextNode(); e !== null; e = walker.nextNode()) {
      var name = e.localName;
      if (name === 'iframe' || name === 'frame' || name === 'object' || name === 'embed') {
        return true;
      }
      if (e.shadowRoot) roots.push(e.shadowRoot);
    }
  }
  return false;
})())js";

// Anything that cannot be looked at counts as a frame: the request then goes ahead to the module,
// which still puts it to the guard.
bool page_has_frames(ModuleState& state, guint64 page_id) {
  WebKitWebPage* page = webkit_web_extension_get_page(state.extension, page_id);
  if (page == nullptr) return true;
    // Marked deprecated, with nothing in this interface to take its place.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
#pragma GCC diagnostic pop
  if (frame == nullptr) return true;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, state.world);
  if (context == nullptr) return true;
  JSCValue* value = jsc_context_evaluate(context, kHasFramesScript, -1);
  const bool answered = jsc_context_get_exception(context) == nullptr && value != nullptr &&
                        jsc_value_is_boolean(value) != FALSE;
  const bool frames = !answered || jsc_value_to_boolean(value) != FALSE;
  jsc_context_clear_exception(context);
  if (value != nullptr) g_object_unref(value);
  g_object_unref(context);
  return frames;
}

void pages_method_cb(GDBusConnection* /*connection*/, const char* /*sender*/,
                     const char* /*object_path*/, const char* /*interface_name*/,
                     const char* method_name, GVariant* parameters,
                     GDBusMethodInvocation* invocation, gpointer data) {
  auto& state = *static_cast<ModuleState*>(data);
  if (g_strcmp0(method_name, kHasFramesMethod) != 0) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no such method");
    return;
  }
  guint64 page_id = 0;
  g_variant_get(parameters, "(t)", &page_id);
  g_dbus_method_invocation_return_value(invocation,
                                        g_variant_new("(b)", page_has_frames(state, page_id)));
}

void answer_window_process(ModuleState& state) {
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kPagesInterfaceXml, nullptr);
  if (info == nullptr) return;
  static const GDBusInterfaceVTable vtable = {pages_method_cb, nullptr, nullptr, {}};
  // Unanswered, the window's process lets the page's refused navigations go ahead to the module.
  g_dbus_connection_register_object(state.window_process, kPagesObjectPath, info->interfaces[0],
                                    &vtable, &state, nullptr, nullptr);
  g_dbus_node_info_unref(info);
}

bool window_process_allows(ModuleState& state, guint64 page_id, std::string_view uri) {
  if (state.window_process == nullptr || uri.size() > kMaxAskedUriBytes) return false;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      state.window_process, nullptr, kObjectPath, kInterface, kAllowWindowRequestMethod,
      g_variant_new("(ts)", page_id, std::string(uri).c_str()), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, kAnswerTimeoutMs, nullptr, &error);
  if (reply == nullptr) {
    g_clear_error(&error);
    return false;
  }
  gboolean allowed = FALSE;
  g_variant_get(reply, "(b)", &allowed);
  g_variant_unref(reply);
  return allowed != FALSE;
}

gboolean send_request_cb(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* /*redirected_response*/, gpointer data) {
  auto& state = *static_cast<ModuleState*>(data);
  const char* raw_uri = webkit_uri_request_get_uri(request);
  const std::string_view uri = raw_uri != nullptr ? raw_uri : "";
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* destination =
      headers != nullptr ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
  const RequestKind kind = classify_request(
      uri, destination != nullptr ? std::optional<std::string_view>(destination) : std::nullopt);
  if (kind != RequestKind::window_candidate) return FALSE;
  if (window_process_allows(state, webkit_web_page_get_id(page), uri)) return FALSE;
  // Cancelling here instead would make the engine show an empty page in place of the current one.
  webkit_uri_request_set_uri(request, kRefusedRequestUri);
  return FALSE;
}

void page_created_cb(WebKitWebExtension* /*extension*/, WebKitWebPage* page, gpointer data) {
  auto& state = *static_cast<ModuleState*>(data);
  g_signal_connect(page, "send-request", G_CALLBACK(send_request_cb), &state);
  if (state.window_process == nullptr) return;
  // Only after this arrives does the window's process leave the page's navigations to the module;
  // the module asks about the page's own requests from the start.
  g_dbus_connection_call(state.window_process, nullptr, kObjectPath, kInterface, kAttachMethod,
                         g_variant_new("(t)", webkit_web_page_get_id(page)), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, kAnswerTimeoutMs, nullptr, nullptr, nullptr);
}

}  // namespace

}  // namespace vex::app::web_process

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  using namespace vex::app::web_process;
  auto* state = new ModuleState{};  // kept for the life of the web process
  state->extension = extension;
  state->world = webkit_script_world_new();
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): GLib's getters take no const
  auto* data = const_cast<GVariant*>(user_data);
  if (data != nullptr && g_variant_is_of_type(data, G_VARIANT_TYPE_STRING)) {
    state->window_process = g_dbus_connection_new_for_address_sync(
        g_variant_get_string(data, nullptr), G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr,
        nullptr, nullptr);
    if (state->window_process != nullptr) answer_window_process(*state);
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(page_created_cb), state);
}
