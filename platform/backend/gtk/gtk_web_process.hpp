// The window's end of the conversation with the module that every web process loads
// (web_process/web_process_protocol.hpp): a private D-Bus server for this user only, the pages the
// web processes have attached, and the guard's answers about their own requests.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vex::app {

class GtkBackend;

class WebProcessLink {
 public:
  // Finds the module beside the program, starts the server and sets both up on `context`, which
  // must not have started a web process yet. Nullopt (and the context untouched) when the module is
  // missing or the server cannot start: then no page is ever attached.
  static std::unique_ptr<WebProcessLink> install(GtkBackend& backend, WebKitWebContext* context);
  ~WebProcessLink();
  WebProcessLink(const WebProcessLink&) = delete;
  WebProcessLink& operator=(const WebProcessLink&) = delete;

  // Whether a live web process has attached the page shown by `webview`: its module puts every
  // request of that page that may be the page's own document to the guard.
  [[nodiscard]] bool attached(WebKitWebView* webview) const;

  // Decides `decision`, a network navigation of the page shown by `webview` (attached) that the
  // guard refuses. Going ahead would make the engine stop the page's loads in progress before the
  // module could refuse the request, so the module of the page's web process is asked first
  // whether the page holds any frame: without one the navigation is the window's own and is
  // ignored; with one, or without an answer, it goes ahead and the module refuses the window's own
  // request before it is sent. Returns at once; the decision is made when the answer comes.
  void decide_refused_navigation(WebKitWebView* webview, WebKitPolicyDecision* decision) const;

  // The folder the module is looked for in: beside the program, then lib/vexlora/ of its prefix.
  static std::optional<std::filesystem::path> find_module_folder();

 private:
  struct Attachment {
    GDBusConnection* connection;  // not owned: connections_ holds the reference
    guint64 page_id;
  };
  struct Connection {
    GDBusConnection* connection;  // a reference is held
    guint registration;
    gulong closed_handler;
  };

  explicit WebProcessLink(GtkBackend& backend);
  bool start();

  static gboolean allow_mechanism_cb(GDBusAuthObserver*, const char* mechanism, gpointer);
  static gboolean authorize_peer_cb(GDBusAuthObserver*, GIOStream*, GCredentials* credentials,
                                    gpointer);
  static gboolean new_connection_cb(GDBusServer*, GDBusConnection* connection, gpointer data);
  static void connection_closed_cb(GDBusConnection* connection, gboolean, GError*, gpointer data);
  static void method_call_cb(GDBusConnection* connection, const char* sender,
                             const char* object_path, const char* interface_name,
                             const char* method_name, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer data);

  void forget_connection(GDBusConnection* connection);
  [[nodiscard]] bool allow_window_request(guint64 page_id, const char* uri) const;

  GtkBackend& backend_;
  GDBusServer* server_ = nullptr;
  GDBusAuthObserver* observer_ = nullptr;
  GDBusNodeInfo* interface_info_ = nullptr;
  std::vector<Connection> connections_;
  std::vector<Attachment> attachments_;
};

}  // namespace vex::app
