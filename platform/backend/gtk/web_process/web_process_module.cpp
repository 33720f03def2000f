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
  GDBusConnection* window_process = nullptr;
};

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
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): GLib's getters take no const
  auto* data = const_cast<GVariant*>(user_data);
  if (data != nullptr && g_variant_is_of_type(data, G_VARIANT_TYPE_STRING)) {
    state->window_process = g_dbus_connection_new_for_address_sync(
        g_variant_get_string(data, nullptr), G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr,
        nullptr, nullptr);
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(page_created_cb), state);
}
