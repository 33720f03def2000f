// Navigation policy of a web view, and the committed page address the bridge trusts.
//
// What counts as a top-level navigation, and where the host's guard is asked:
// - decide-policy NAVIGATION_ACTION, for every address that would reach the network or the disk:
//   the first load of the view, links, form submissions, script navigations, reloads, history
//   moves, and every server redirect (WebKit asks again, with is_redirect set). WebKitGTK 4.1 does
//   not say which frame a navigation action targets, so a frame's navigation to such an address is
//   asked about too: a frame from a host off the list does not load. That errs on the side of the
//   list; the request never leaves for a refused host.
// - The documents a page makes itself (about:, data:, blob:) fetch nothing, and frames use them all
//   the time (about:blank, about:srcdoc), so their navigation actions go ahead; when one turns out
//   to be the main frame's, it is stopped at the main-frame response (data:, blob:) or, for about:
//   documents, which have none, undone at commit.
// - decide-policy NEW_WINDOW_ACTION (target=_blank, window.open): no second window is ever made.
//   The address is asked about as a top-level navigation of this view and, if allowed, loaded in
//   it (that load is asked about again, like any other).
// A refused navigation is ignored: nothing is shown, written or logged.
#include "platform/backend/gtk/gtk_navigation.hpp"

#include <string>
#include <string_view>

namespace vex::app {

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

bool host_allows(GtkWindowRecord& record, std::string_view uri) {
  const std::string label = record.webview_label;  // the host must not see the record change
  return record.backend->host().on_navigation(label, uri);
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
  if (host_allows(record, uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

gboolean decide_new_window(GtkWindowRecord& record, WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw != nullptr ? raw : "";
  webkit_policy_decision_ignore(decision);
  // The guard refuses every address without a host (about:, data:, javascript:), so only a real
  // page address can get here.
  if (!uri.empty() && host_allows(record, uri) && record.webview != nullptr) {
    webkit_web_view_load_uri(record.webview, uri.c_str());
  }
  return TRUE;
}

gboolean decide_response(GtkWindowRecord& record, WebKitPolicyDecision* decision) {
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (webkit_response_policy_decision_is_main_frame_main_resource(response) == FALSE) {
    return FALSE;
  }
  const char* raw = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  const std::string uri = raw != nullptr ? raw : "";
  // Network addresses were asked about before their request; a main-frame document made by the
  // page itself is asked about here, before it replaces the page.
  if (is_local_document(uri) && !host_allows(record, uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;  // WebKit's own handling: show it, or download what it cannot show
}

// "decide-policy": navigation and new-window actions are the guard's; responses are looked at only
// for main-frame documents of the local schemes.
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
  if (is_local_document(uri) && !host_allows(record, uri)) {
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

}  // namespace

void connect_navigation_signals(GtkWindowRecord& record) {
  g_signal_connect(record.webview, "decide-policy", G_CALLBACK(decide_policy_cb), &record);
  g_signal_connect(record.webview, "load-changed", G_CALLBACK(load_changed_cb), &record);
}

}  // namespace vex::app
