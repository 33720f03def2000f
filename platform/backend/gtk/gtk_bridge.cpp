// The bridge's transport: how a page's call reaches the host, and how the host knows which document
// made it.
//
// Two scripts run at the start of every top-frame document of a view, before any page script:
//
//  - The carrier, in a private script world whose name is random per view. Only it can reach the
//    "vexlora" message handler (with reply), which is registered in that world alone: a page's own
//    scripts, in the main world or in any frame, find no such handler, and nothing in the main
//    world shares an object, a prototype or a global with that world. The carrier listens on the
//    top window for call events, and posts each call prefixed with its own document's address, read
//    at send time from its own world's `location`, which no page script can redefine.
//  - The page API, in the main world: window.__vexloraBridge.invoke(cmd, args). It holds no secret
//    and proves nothing. It serialises the call and hands it to the carrier as a synchronous DOM
//    CustomEvent on the top window whose detail is one string ("<id>\n<call JSON>"); the answer
//    comes back as another such event ("<id>\n" + "v" + JSON text or "e" + error text). Strings
//    cross script worlds as they are, objects never do. So a page that hooks toJSON, accessors on
//    Object.prototype or Array.prototype, Function.prototype.call/bind/apply,
//    Promise.prototype.then, JSON, or replaces any global, before or after this script, can change
//    only what its own calls say, and a page that dispatches the events itself only makes calls as
//    itself.
//
// The handler here takes the sender's address from the carrier's message, never from the message's
// call or from the view: a call is classified by the document that made it. It also refuses a call
// whose sender's origin is not the origin of the document the view shows now, so a call of a
// document that has gone never runs under a later one. Frames get neither script: a frame of
// another origin can reach neither the handler nor the top window's events. A child frame of the
// top document's own origin can dispatch on the top window; it then acts with the top document's
// address, which has its own (the same) origin, as it could by scripting the top document anyway.
//
// The host's answer comes back on any thread and is returned to the page from the main thread.
#include "platform/backend/gtk/gtk_bridge.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "platform/app/bridge.hpp"
#include "platform/app/json.hpp"
#include "platform/web/url.hpp"

namespace vex::app {

namespace {

constexpr std::string_view handler_name = "vexlora";
constexpr std::string_view call_event = "vexlora-bridge-call";
constexpr std::string_view reply_event = "vexlora-bridge-reply";

constexpr const char* not_text = "bridge message must be text";
constexpr const char* too_large = "bridge message too large";
constexpr const char* no_sender = "bridge message without the sender's address";
constexpr const char* sender_gone = "bridge call from a document this view no longer shows";

// The carrier, in the private world. What it uses it takes from its own world, which no page
// script can reach. A call's text is refused here when it is over the limit, before it is posted.
constexpr std::string_view carrier_template = R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers['@HANDLER@'];
  if (!handler || typeof handler.postMessage !== 'function') return;
  var limit = @LIMIT@;
  // The limit counts bytes of UTF-8, as the host does: up to 3 for a UTF-16 unit (each half of a
  // surrogate pair counted as 3 too, so never less than the host counts). Text far from the limit
  // is not walked.
  function tooLarge(text) {
    var length = text.length;
    if (length * 3 <= limit) return false;
    if (length > limit) return true;
    var bytes = 0;
    for (var i = 0; i < length; ++i) {
      var unit = text.charCodeAt(i);
      bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    }
    return bytes > limit;
  }
  function errorText(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  }
  function answer(id, text) {
    window.dispatchEvent(new CustomEvent('@REPLY@', {
      detail: id + '\n' + text, bubbles: false, cancelable: false, composed: false }));
  }
  window.addEventListener('@CALL@', function (event) {
    var detail = event.detail;
    if (typeof detail !== 'string') return;
    var cut = detail.indexOf('\n');
    if (cut <= 0) return;
    // Tells the page API that the call was taken.
    event.preventDefault();
    var id = detail.slice(0, cut);
    if (tooLarge(detail)) { answer(id, 'e@TOO_LARGE@'); return; }
    // The sender: this document, as it is now. A serialised URL never holds a raw newline.
    var message = location.href + '\n' + detail.slice(cut + 1);
    if (tooLarge(message)) { answer(id, 'e@TOO_LARGE@'); return; }
    handler.postMessage(message).then(
      function (reply) { answer(id, 'v' + String(reply)); },
      function (error) { answer(id, 'e' + errorText(error)); });
  }, true);
})();
//# sourceURL=vexlora://bridge/carrier.js
)JS";

// The page API, in the main world. It captures the built-ins it uses at document start so that a
// page replacing them later does not break its own calls by accident; nothing here depends on them
// for safety.
constexpr std::string_view page_api_template = R"JS((function () {
  'use strict';
  var apply = Reflect.apply;
  var EventType = CustomEvent;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var listen = EventTarget.prototype.addEventListener;
  var detailOf = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var PromiseType = Promise;
  var indexOf = String.prototype.indexOf;
  var slice = String.prototype.slice;
  var define = Object.defineProperty;
  var pending = Object.create(null);
  var lastId = 0;
  function errorText(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return '' + error;
  }
  apply(listen, window, ['@REPLY@', function (event) {
    var detail = apply(detailOf, event, []);
    if (typeof detail !== 'string') return;
    var cut = apply(indexOf, detail, ['\n']);
    if (cut <= 0 || cut + 1 >= detail.length) return;
    var id = apply(slice, detail, [0, cut]);
    var entry = pending[id];
    if (entry === undefined) return;
    delete pending[id];
    var text = apply(slice, detail, [cut + 2]);
    if (detail[cut + 1] !== 'v') { entry.reject(text); return; }
    var value;
    try {
      value = parse(text);
    } catch (error) {
      entry.reject(errorText(error));
      return;
    }
    entry.resolve(value);
  }, true]);
  function invoke(cmd, args) {
    return new PromiseType(function (resolve, reject) {
      var text;
      try {
        text = stringify({ cmd: cmd, args: (args === undefined || args === null) ? {} : args });
      } catch (error) {
        reject(errorText(error));
        return;
      }
      if (typeof text !== 'string') { reject('the call cannot be written as JSON'); return; }
      var id = '' + (++lastId);
      pending[id] = { resolve: resolve, reject: reject };
      var event = new EventType('@CALL@', {
        detail: id + '\n' + text, bubbles: false, cancelable: true, composed: false });
      // The carrier takes a call by cancelling its event; one nobody took gets no answer.
      if (apply(dispatch, window, [event])) {
        delete pending[id];
        reject('bridge unavailable in this document');
      }
    });
  }
  var internals = {};
  define(internals, 'invoke', { value: invoke, enumerable: true, writable: false, configurable: false });
  define(window, '__vexloraBridge', { value: internals, enumerable: false, writable: false, configurable: false });
})();
//# sourceURL=vexlora://bridge/page-api.js
)JS";

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

std::string fill(std::string_view script_template) {
  std::string source(script_template);
  replace_all(source, "@HANDLER@", handler_name);
  replace_all(source, "@CALL@", call_event);
  replace_all(source, "@REPLY@", reply_event);
  replace_all(source, "@TOO_LARGE@", too_large);
  replace_all(source, "@LIMIT@", std::to_string(max_bridge_message_size));
  return source;
}

// A fresh random name for one view's private script world. Its secrecy is not what keeps pages out
// (no page script can enter a world by name); it keeps the world apart from any other.
std::string make_world_name() {
  std::random_device source;
  std::array<std::uint32_t, 4> words{};
  for (auto& word : words) word = source();
  static constexpr char digits[] = "0123456789abcdef";
  std::string name = "vexlora-bridge-";
  for (std::uint32_t word : words) {
    for (int shift = 28; shift >= 0; shift -= 4) name.push_back(digits[(word >> shift) & 0xF]);
  }
  return name;
}

// The origin of the document at `address`; nothing for an empty address, one that does not parse,
// or an opaque origin (which no two documents share).
std::optional<std::string> origin_of(std::string_view address) {
  if (address.empty()) return std::nullopt;
  auto url = web::parse_url(address);
  if (!url) return std::nullopt;
  std::string origin = url->origin();
  if (origin == "null") return std::nullopt;
  return origin;
}

// One pending reply to the page. Whatever thread the host answers on, the engine's reply object is
// touched only on the main thread. If the host drops its answer function without calling it, the
// page still gets an error instead of a promise that never settles.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  ~PendingReply() {
    std::optional<web::Result<std::string>> unanswered;
    if (!answered_.exchange(true)) {
      unanswered.emplace(web::make_error("the command ended without an answer"));
    }
    auto* finish = new Finish{reply_, context_, std::move(unanswered)};
    g_idle_add_full(G_PRIORITY_DEFAULT, finish_cb, finish, nullptr);
  }

  // Sends the answer, from the main loop when it comes from another thread; only the first counts.
  void answer(web::Result<std::string> result) {
    if (answered_.exchange(true)) return;
    // An answer given on the main thread (a command that runs there answers while its message is
    // being handled) goes back at once, without a trip through the main loop.
    if (g_main_context_is_owner(nullptr) != FALSE) {
      send(reply_, context_, result);
      return;
    }
    auto* send = new Finish{webkit_script_message_reply_ref(reply_),
                            JSC_CONTEXT(g_object_ref(context_)), std::move(result)};
    g_idle_add_full(G_PRIORITY_DEFAULT, finish_cb, send, nullptr);
  }

 private:
  struct Finish {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    std::optional<web::Result<std::string>> result;
  };

  static gboolean finish_cb(gpointer data) {
    std::unique_ptr<Finish> finish(static_cast<Finish*>(data));
    if (finish->result) send(finish->reply, finish->context, *finish->result);
    webkit_script_message_reply_unref(finish->reply);
    g_object_unref(finish->context);
    return G_SOURCE_REMOVE;
  }

  static void send(WebKitScriptMessageReply* reply, JSCContext* context,
                   const web::Result<std::string>& result) {
    if (!result) {
      webkit_script_message_reply_return_error_message(reply, result.error().description.c_str());
      return;
    }
    // JSON text, serialised by the host, parsed by the page API: one well-defined conversion.
    JSCValue* value =
        jsc_value_new_string(context, result.value().c_str());  // JSON text escapes NUL
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

// "script-message-with-reply-received::vexlora", from the carrier of the view's top document: the
// only script that can post here. Its message is "<sender's address>\n<call JSON>".
gboolean bridge_message_cb(WebKitUserContentManager* /*manager*/, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* record = static_cast<GtkWindowRecord*>(data);
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, not_text);
    return TRUE;
  }
  char* raw = jsc_value_to_string(value);
  const std::string text = raw != nullptr ? raw : "";
  g_free(raw);
  // The size first, before anything reads the text.
  if (text.size() > max_bridge_message_size) {
    webkit_script_message_reply_return_error_message(reply, too_large);
    return TRUE;
  }
  const auto cut = text.find('\n');
  if (cut == std::string::npos) {
    webkit_script_message_reply_return_error_message(reply, no_sender);
    return TRUE;
  }
  const std::string_view sender = std::string_view(text).substr(0, cut);
  const std::string_view call = std::string_view(text).substr(cut + 1);

  // A call of a document that has gone (or is not what the view shows) is never classified under
  // the document the view shows now.
  const auto sender_origin = origin_of(sender);
  if (!sender_origin || sender_origin != origin_of(record->committed_uri)) {
    webkit_script_message_reply_return_error_message(reply, sender_gone);
    return TRUE;
  }

  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  BridgeReply answer = [pending](web::Result<std::string> result) {
    pending->answer(std::move(result));
  };
  // Copies, as the host may close the window (and free the record) while handling the call.
  const std::string webview_label = record->webview_label;
  const std::string page_url(sender);
  record->backend->host().on_bridge_message(webview_label, page_url, call, std::move(answer));
  return TRUE;
}

}  // namespace

std::string bridge_carrier_source() { return fill(carrier_template); }

std::string bridge_page_api_source() { return fill(page_api_template); }

web::Result<void> install_bridge(GtkWindowRecord& record,
                                 const std::vector<PageScript>& init_scripts) {
  WebKitUserContentManager* manager = record.content_manager;
  record.script_world = make_world_name();

  const std::string carrier = bridge_carrier_source();
  WebKitUserScript* script = webkit_user_script_new_for_world(
      carrier.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, record.script_world.c_str(), nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);

  const std::string page_api = bridge_page_api_source();
  script = webkit_user_script_new(page_api.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);

  for (const PageScript& page_script : init_scripts) {
    std::string source(page_script.source);
    if (!page_script.name.empty()) {
      source += "\n//# sourceURL=";
      source += page_script.name;
      source += '\n';
    }
    script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }

  // The signal before the registration, so that no message comes before its handler.
  const std::string signal = "script-message-with-reply-received::" + std::string(handler_name);
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(bridge_message_cb), &record);
  if (webkit_user_content_manager_register_script_message_handler_with_reply(
          manager, std::string(handler_name).c_str(), record.script_world.c_str()) == FALSE) {
    g_signal_handlers_disconnect_by_data(manager, &record);
    return web::make_error("the bridge's message handler could not be registered");
  }
  return {};
}

void uninstall_bridge(GtkWindowRecord& record) {
  WebKitUserContentManager* manager = record.content_manager;
  if (manager == nullptr) return;
  webkit_user_content_manager_unregister_script_message_handler_in_world(
      manager, std::string(handler_name).c_str(), record.script_world.c_str());
  webkit_user_content_manager_remove_all_scripts(manager);
  g_signal_handlers_disconnect_by_data(manager, &record);
}

void GtkBackend::evaluate_script(std::string_view webview_label, std::string script) {
  auto run = [this, label = std::string(webview_label), text = std::move(script)] {
    GtkWindowRecord* record = find_webview(label);
    if (record == nullptr || record->webview == nullptr) return;
    webkit_web_view_evaluate_javascript(record->webview, text.c_str(),
                                        static_cast<gssize>(text.size()), nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  };
  if (is_main_thread()) {
    run();
  } else {
    post_to_main_thread(std::move(run));
  }
}

}  // namespace vex::app
