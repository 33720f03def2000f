// Navigation policy of a web view, and the committed page address the bridge trusts.
//
// The guard is asked about the window's own navigations, the frames inside the page load what the
// page embeds. WebKitGTK's decide-policy in this process does not say which frame navigates, so
// where it is told apart depends on whether a web process has attached the page (gtk_web_process):
// - Attached: the module in the web process sees every request before it is sent, labelled by the
//   engine with its destination (web_process/request_kind.hpp), and asks the guard, through
//   gtk_web_process, about each one that may be the page's own document: the first load, links,
//   form submissions, script navigations (top.location from a frame included), reloads, history
//   moves, and every server redirect. A frame's document goes ahead without asking. A request the
//   engine did not label (http to an address that is not potentially trustworthy) counts as the
//   page's own. So decide-policy NAVIGATION_ACTION lets http and https addresses go ahead for the
//   module to decide, and asks the guard about every other address that would reach the network or
//   the disk (file:, ftp:, ...), for frames too. A refused request is rewritten to an address this
//   process answers with a cancellation: nothing leaves the program and the page stays.
//   Going ahead makes the engine stop every load the page has in progress, so an http or https
//   address the guard refuses goes ahead only when the page holds a frame that may be making the
//   navigation (the module is asked); otherwise it is the window's own and is ignored right here.
// - Not attached (before the first page of a web process, or when the module is missing):
//   decide-policy NAVIGATION_ACTION asks the guard about every such address, the frames' too: a
//   frame from a host off the list does not load. That errs on the side of the list; the request
//   never leaves for a refused host.
// - Either way, the main frame's document is asked about again at its response (decide-policy
//   RESPONSE), before it replaces the page.
// - The documents a page makes itself (about:, data:, blob:) fetch nothing, and frames use them all
//   the time (about:blank, about:srcdoc), so their navigation actions go ahead; when one turns out
//   to be the main frame's, it is stopped at the main-frame response (data:, blob:) or, for about:
//   documents, which have none, undone at commit.
// - New windows: no second window is ever made. The address is asked about as a top-level
//   navigation of this view and, if allowed, loaded in it (that load is asked about again, like any
//   other). A link or form with a target of a new window comes as decide-policy NEW_WINDOW_ACTION;
//   window.open asks for no policy decision and comes straight as "create", which WebKit emits only
//   for a call made from a user gesture (javascript-can-open-windows-automatically stays off).
// A refused navigation is ignored: nothing is shown, written or logged.
#include "platform/backend/gtk/gtk_navigation.hpp"

#include <string>
#include <string_view>

#include "platform/backend/gtk/web_process/request_kind.hpp"
#include "platform/backend/gtk/web_process/web_process_protocol.hpp"

namespace vex::app {

bool guard_allows(GtkWindowRecord& record, std::string_view uri) {
  const std::string label = record.webview_label;  // the host must not see the record change
  return record.backend->host().on_navigation(label, uri);
}

namespace {

// Schemes of documents made inside the engine, without a fetch from anywhere.
bool is_local_document(std::string_view uri) {
  constexpr std::string_view schemes[] = {"about:", "data:", "blob:"};
  for (std::string_view scheme : schemes) {
    if (uri.size() >= scheme.size()) {
      bool same = true;
      for (std::size_t i = 0; i < scheme.size() && same; ++i) {
        same = g_ascii_tolower(uri[i]) == scheme[i];
      }
      if (same) return true;
    }
  }
  return false;
}

gboolean decide_navigation(GtkWindowRecord& record, WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw != nullptr ? raw : "";
  if (is_local_document(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  const WebProcessLink* link = record.backend->web_process_link();
  if (web_process::is_http_uri(uri) && link != nullptr && link->attached(record.webview)) {
    // The module asks the guard about the page's own request before it is sent. One the guard
    // refuses goes ahead to it only if a frame may be making it: going ahead stops the page's
    // loads.
    if (guard_allows(record, uri)) {
      webkit_policy_decision_use(decision);
    } else {
      link->decide_refused_navigation(record.webview, decision);
    }
    return TRUE;
  }
  if (guard_allows(record, uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// A request for a new window: loads its address in this view if the guard allows it.
void open_in_this_view(GtkWindowRecord& record, WebKitNavigationAction* action) {
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw != nullptr ? raw : "";
  // The guard refuses every address without a host (about:, data:, javascript:), so only a real
  // page address can get here.
  if (!uri.empty() && guard_allows(record, uri) && record.webview != nullptr) {
    webkit_web_view_load_uri(record.webview, uri.c_str());
  }
}

gboolean decide_new_window(GtkWindowRecord& record, WebKitPolicyDecision* decision) {
  webkit_policy_decision_ignore(decision);
  open_in_this_view(record, webkit_navigation_policy_decision_get_navigation_action(
                                WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
  return TRUE;
}

// "create" (window.open): makes no view; the page's call returns null.
GtkWidget* create_cb(WebKitWebView* /*webview*/, WebKitNavigationAction* action, gpointer data) {
  open_in_this_view(*static_cast<GtkWindowRecord*>(data), action);
  return nullptr;
}

gboolean decide_response(GtkWindowRecord& record, WebKitPolicyDecision* decision) {
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (webkit_response_policy_decision_is_main_frame_main_resource(response) == FALSE) {
    return FALSE;
  }
  const char* raw =
      webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  const std::string uri = raw != nullptr ? raw : "";
  // Network addresses were asked about before their request, and are asked about again here; a
  // main-frame document made by the page itself is asked about here only, before it replaces the
  // page.
  if (!guard_allows(record, uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;  // WebKit's own handling: show it, or download what it cannot show
}

// "decide-policy": navigation and new-window actions are the guard's; responses are looked at only
// for main-frame documents.
gboolean decide_policy_cb(WebKitWebView* /*webview*/, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto& record = *static_cast<GtkWindowRecord*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return decide_navigation(record, decision);
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      return decide_new_window(record, decision);
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return decide_response(record, decision);
  }
  return FALSE;
}

// Returns the view to the page before a refused document, once that document's load is over (a
// history move started while it is still loading gets cancelled by it).
gboolean undo_refused_document_cb(gpointer data) {
  auto* webview = static_cast<WebKitWebView*>(data);
  if (webkit_web_view_can_go_back(webview) != FALSE) webkit_web_view_go_back(webview);
  g_object_unref(webview);
  return G_SOURCE_REMOVE;
}

// "load-changed" (main frame only): remembers the committed page address for the bridge, and undoes
// a main-frame commit of an about: document the guard refuses.
void load_changed_cb(WebKitWebView* webview, WebKitLoadEvent event, gpointer data) {
  auto& record = *static_cast<GtkWindowRecord*>(data);
  if (event == WEBKIT_LOAD_FINISHED && record.refused_document_shown) {
    record.refused_document_shown = false;
    g_idle_add(undo_refused_document_cb, g_object_ref(webview));
    return;
  }
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* raw = webkit_web_view_get_uri(webview);
  std::string uri = raw != nullptr ? raw : "";
  if (is_local_document(uri) && !guard_allows(record, uri)) {
    // No bridge for it in the meantime: an empty address classes as no page at all.
    record.committed_uri.clear();
    record.refused_document_shown = true;
    record.backend->host().on_page_committed(record.webview_label, "");
    return;
  }
  record.committed_uri = std::move(uri);
  // A new page: the listeners of the page it replaced are gone with it.
  record.backend->host().on_page_committed(record.webview_label, record.committed_uri);
}

// "load-failed" (main frame only): a request the module refused fails with the refused address;
// no error page for it, the view stays on its page.
gboolean load_failed_cb(WebKitWebView* /*webview*/, WebKitLoadEvent /*event*/, char* failing_uri,
                        GError* /*error*/, gpointer /*data*/) {
  const std::string_view uri = failing_uri != nullptr ? failing_uri : "";
  return uri == web_process::kRefusedRequestUri ? TRUE : FALSE;
}

}  // namespace

void connect_navigation_signals(GtkWindowRecord& record) {
  g_signal_connect(record.webview, "decide-policy", G_CALLBACK(decide_policy_cb), &record);
  g_signal_connect(record.webview, "load-changed", G_CALLBACK(load_changed_cb), &record);
  g_signal_connect(record.webview, "load-failed", G_CALLBACK(load_failed_cb), &record);
  g_signal_connect(record.webview, "create", G_CALLBACK(create_cb), &record);
}

}  // namespace vex::app
