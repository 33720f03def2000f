// The window's end of the conversation with the web processes' module: see gtk_web_process.hpp and
// web_process/web_process_protocol.hpp.
#include "platform/backend/gtk/gtk_web_process.hpp"

#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <system_error>

#include "platform/backend/gtk/gtk_backend.hpp"
#include "platform/backend/gtk/gtk_navigation.hpp"
#include "platform/backend/gtk/web_process/web_process_protocol.hpp"

namespace vex::app {

namespace {

constexpr const char* kInterfaceXml =
    "<node><interface name='com.vexlora.WebProcess'>"
    "<method name='Attach'><arg type='t' name='page' direction='in'/></method>"
    "<method name='AllowWindowRequest'><arg type='t' name='page' direction='in'/>"
    "<arg type='s' name='uri' direction='in'/><arg type='b' name='allowed' direction='out'/>"
    "</method></interface></node>";

// The answer to every request rewritten to the refused address: cancelled, so the engine shows no
// error page and the view stays on the page it had.
void refused_request_cb(WebKitURISchemeRequest* request, gpointer /*data*/) {
  GError* error = g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED,
                                      "refused by the navigation guard");
  webkit_uri_scheme_request_finish_error(request, error);
  // webkit_uri_scheme_request_finish_error does not take ownership of the error, so it is freed
  // here once the request is finished.
  g_error_free(error);
}

}  // namespace

WebProcessLink::WebProcessLink(GtkBackend& backend) : backend_(backend) {}

// The server is stopped first so that no connection arrives during teardown. Each loop pass closes
// the last connection and then forgets it. That removes the entry, so the loop ends. It also
// disconnects the "closed" handler, so connection_closed_cb never runs on a destroyed link.
// Members left null by a failed start are skipped.
WebProcessLink::~WebProcessLink() {
  if (server_ != nullptr) {
    g_dbus_server_stop(server_);
    g_object_unref(server_);
  }
  while (!connections_.empty()) {
    GDBusConnection* connection = connections_.back().connection;
    g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
    forget_connection(connection);
  }
  if (observer_ != nullptr) g_object_unref(observer_);
  if (interface_info_ != nullptr) g_dbus_node_info_unref(interface_info_);
}

// The executable's path is read through /proc/self/exe. Two candidates are tried in order: the
// module folder next to the program, then the same folder under lib beside the program's parent
// folder. The first one that holds the module file wins. A failed read, or a failed file check,
// counts as not found.
std::optional<std::filesystem::path> WebProcessLink::find_module_folder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const std::filesystem::path beside = program.parent_path();
  const std::filesystem::path candidates[] = {
      beside / web_process::kModuleFolder,
      beside.parent_path() / "lib" / "vexlora" / web_process::kModuleFolder,
  };
  for (const auto& folder : candidates) {
    if (std::filesystem::is_regular_file(folder / web_process::kModuleFileName, error)) {
      return folder;
    }
  }
  return std::nullopt;
}

// A null result means no link at all. The refused scheme is then not registered, and no extensions
// directory is set. If start fails, the partly built link is released here, and its destructor
// cleans up whatever start had created.
std::unique_ptr<WebProcessLink> WebProcessLink::install(GtkBackend& backend,
                                                        WebKitWebContext* context) {
  const auto folder = find_module_folder();
  if (!folder) return nullptr;
  std::unique_ptr<WebProcessLink> link(new WebProcessLink(backend));
  if (!link->start()) return nullptr;
  webkit_web_context_register_uri_scheme(context, web_process::kRefusedScheme, refused_request_cb,
                                         nullptr, nullptr);
  // Each web process gets the server's client address as its extensions' initialization data,
  // which is how the module knows where to connect.
  webkit_web_context_set_web_extensions_directory(context, folder->c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new_string(g_dbus_server_get_client_address(link->server_)));
  return link;
}

bool WebProcessLink::start() {
  interface_info_ = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
  if (interface_info_ == nullptr) return false;
  observer_ = g_dbus_auth_observer_new();
  // Only EXTERNAL is accepted. That mechanism authenticates the peer by its socket credentials,
  // which authorize_peer_cb then compares with this process's user.
  g_signal_connect(observer_, "allow-mechanism", G_CALLBACK(allow_mechanism_cb), nullptr);
  g_signal_connect(observer_, "authorize-authenticated-peer", G_CALLBACK(authorize_peer_cb),
                   nullptr);
  gchar* guid = g_dbus_generate_guid();
  // An abstract socket: nothing on disk to clean up; the observer lets in this user only.
  server_ = g_dbus_server_new_sync("unix:tmpdir=/tmp", G_DBUS_SERVER_FLAGS_NONE, guid, observer_,
                                   nullptr, nullptr);
  g_free(guid);
  if (server_ == nullptr) return false;
  // The handler holds a raw pointer to this link. The destructor stops and releases the server
  // before the link goes away.
  g_signal_connect(server_, "new-connection", G_CALLBACK(new_connection_cb), this);
  g_dbus_server_start(server_);
  return true;
}

gboolean WebProcessLink::allow_mechanism_cb(GDBusAuthObserver* /*observer*/, const char* mechanism,
                                            gpointer /*data*/) {
  return g_strcmp0(mechanism, "EXTERNAL") == 0 ? TRUE : FALSE;
}

gboolean WebProcessLink::authorize_peer_cb(GDBusAuthObserver* /*observer*/, GIOStream* /*stream*/,
                                           GCredentials* credentials, gpointer /*data*/) {
  // A peer whose credentials are missing or unreadable is refused.
  if (credentials == nullptr) return FALSE;
  GError* error = nullptr;
  const uid_t peer = g_credentials_get_unix_user(credentials, &error);
  if (error != nullptr) {
    g_error_free(error);
    return FALSE;
  }
  return peer == getuid() ? TRUE : FALSE;
}

gboolean WebProcessLink::new_connection_cb(GDBusServer* /*server*/, GDBusConnection* connection,
                                           gpointer data) {
  auto& link = *static_cast<WebProcessLink*>(data);
  static const GDBusInterfaceVTable vtable = {method_call_cb, nullptr, nullptr, {}};
  const guint registration = g_dbus_connection_register_object(connection, web_process::kObjectPath,
                                                               link.interface_info_->interfaces[0],
                                                               &vtable, &link, nullptr, nullptr);
  // Returning FALSE declines the connection. An accepted one is kept alive by the reference taken
  // next, which forget_connection drops.
  if (registration == 0) return FALSE;
  g_object_ref(connection);
  const gulong closed =
      g_signal_connect(connection, "closed", G_CALLBACK(connection_closed_cb), &link);
  // The registration id and the "closed" handler id are stored so that forget_connection can undo
  // both.
  link.connections_.push_back({connection, registration, closed});
  return TRUE;
}

void WebProcessLink::connection_closed_cb(GDBusConnection* connection, gboolean /*peer_vanished*/,
                                          GError* /*error*/, gpointer data) {
  static_cast<WebProcessLink*>(data)->forget_connection(connection);
}

// Attachments on the connection are dropped first, even when the connection is not in the list.
// That way, a view whose web process went away stops counting as attached, and decide_navigation
// asks the guard itself. The unref comes last, because the connection is still used until then.
void WebProcessLink::forget_connection(GDBusConnection* connection) {
  std::erase_if(attachments_,
                [connection](const Attachment& a) { return a.connection == connection; });
  auto found =
      std::find_if(connections_.begin(), connections_.end(),
                   [connection](const Connection& c) { return c.connection == connection; });
  if (found == connections_.end()) return;
  g_dbus_connection_unregister_object(connection, found->registration);
  g_signal_handler_disconnect(connection, found->closed_handler);
  connections_.erase(found);
  g_object_unref(connection);
}

void WebProcessLink::method_call_cb(GDBusConnection* connection, const char* /*sender*/,
                                    const char* /*object_path*/, const char* /*interface_name*/,
                                    const char* method_name, GVariant* parameters,
                                    GDBusMethodInvocation* invocation, gpointer data) {
  auto& link = *static_cast<WebProcessLink*>(data);
  // An Attach is recorded once per connection and page. If it is repeated on the same connection,
  // it is ignored. The same page id on another connection adds a second entry, and lookups by page
  // id take the first one found.
  if (g_strcmp0(method_name, web_process::kAttachMethod) == 0) {
    guint64 page_id = 0;
    g_variant_get(parameters, "(t)", &page_id);
    const bool known = std::any_of(
        link.attachments_.begin(), link.attachments_.end(),
        [&](const Attachment& a) { return a.connection == connection && a.page_id == page_id; });
    if (!known) link.attachments_.push_back({connection, page_id});
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  if (g_strcmp0(method_name, web_process::kAllowWindowRequestMethod) == 0) {
    guint64 page_id = 0;
    const char* uri = nullptr;
    // The "&s" form borrows the string from the parameters. It stays valid only during this call,
    // which is long enough because allow_window_request runs synchronously.
    g_variant_get(parameters, "(t&s)", &page_id, &uri);
    const bool allowed = link.allow_window_request(page_id, uri);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", allowed));
    return;
  }
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                        "no such method");
}

// This checks page ids only, so a page attached by any connection counts.
bool WebProcessLink::attached(WebKitWebView* webview) const {
  if (webview == nullptr) return false;
  const guint64 page_id = webkit_web_view_get_page_id(webview);
  return std::any_of(attachments_.begin(), attachments_.end(),
                     [page_id](const Attachment& a) { return a.page_id == page_id; });
}

namespace {

void has_frames_answered_cb(GObject* connection, GAsyncResult* result, gpointer data) {
  auto* decision = static_cast<WebKitPolicyDecision*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error);
  // The value defaults to TRUE. A failed or timed-out call (after kAnswerTimeoutMs) leaves the
  // reply null, so the navigation goes ahead to the module instead of being dropped. An answer of
  // FALSE means no frame could be making it, so it is ignored.
  gboolean frames = TRUE;
  if (reply != nullptr) {
    g_variant_get(reply, "(b)", &frames);
    g_variant_unref(reply);
  }
  g_clear_error(&error);
  if (frames != FALSE) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  // This releases the reference taken when the call was made. Until then the decision stays
  // pending.
  g_object_unref(decision);
}

}  // namespace

void WebProcessLink::decide_refused_navigation(WebKitWebView* webview,
                                               WebKitPolicyDecision* decision) const {
  const guint64 page_id = webkit_web_view_get_page_id(webview);
  const auto attachment =
      std::find_if(attachments_.begin(), attachments_.end(),
                   [page_id](const Attachment& a) { return a.page_id == page_id; });
  // With no attachment for the page, the decision goes ahead unasked. This is the same as an
  // answer saying the page has frames.
  if (attachment == attachments_.end()) {
    webkit_policy_decision_use(decision);
    return;
  }
  // The module is asked whether the page holds any frames. The answer arrives on the main loop in
  // has_frames_answered_cb, which makes the decision.
  g_dbus_connection_call(attachment->connection, nullptr, web_process::kPagesObjectPath,
                         web_process::kPagesInterface, web_process::kHasFramesMethod,
                         g_variant_new("(t)", page_id), G_VARIANT_TYPE("(b)"),
                         G_DBUS_CALL_FLAGS_NONE, web_process::kAnswerTimeoutMs, nullptr,
                         has_frames_answered_cb, g_object_ref(decision));
}

// The window is found by comparing each window's view page id with the one the module sent. A null
// address is passed to the guard as an empty string. A page id that no window shows is refused.
bool WebProcessLink::allow_window_request(guint64 page_id, const char* uri) const {
  for (const auto& record : backend_.windows()) {
    if (record->webview != nullptr && webkit_web_view_get_page_id(record->webview) == page_id) {
      return guard_allows(*record, uri != nullptr ? uri : "");
    }
  }
  return false;  // a page this backend does not show
}

}  // namespace vex::app
