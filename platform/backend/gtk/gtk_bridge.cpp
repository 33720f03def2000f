// The bridge's transport: the page calls window.__vexloraBridge.invoke(cmd, args), which
// posts {"cmd", "args", "token"} as JSON text to the "vexlora" message handler and gets a promise.
// The handler checks the view's token, drops it, and hands the rest to the host together with the
// page address the engine committed for the view (never one the message names). The host's answer
// comes back on any thread and is returned to the page from the main thread.
#include "platform/backend/gtk/gtk_bridge.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "platform/app/json.hpp"

namespace vex::app {

namespace {

constexpr const char* handler_name = "vexlora";
constexpr const char* frame_refusal = "bridge unavailable in this frame";

// Defines window.__vexloraBridge (non-enumerable) with a frozen `invoke`. It runs at document
// start, before any page script, so the functions it captures are the engine's own. The token is an
// argument of the wrapper and lives only in the closure. "@TOKEN@" is replaced per view.
constexpr std::string_view bootstrap_template = R"JS((function (token) {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.vexlora;
  if (!handler || typeof handler.postMessage !== 'function') return;
  var post = handler.postMessage.bind(handler);
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var reject = Promise.reject.bind(Promise);
  function errorText(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  }
  function invoke(cmd, args) {
    var text;
    try {
      text = stringify({ cmd: cmd, args: (args === undefined || args === null) ? {} : args, token: token });
    } catch (error) {
      return reject(errorText(error));
    }
    return post(text).then(function (reply) { return parse(reply); },
                           function (error) { throw errorText(error); });
  }
  var internals = {};
  Object.defineProperty(internals, 'invoke', { value: invoke, enumerable: true, writable: false, configurable: false });
  Object.defineProperty(window, '__vexloraBridge', { value: internals, enumerable: false, writable: false, configurable: false });
})("@TOKEN@");
//# sourceURL=vexlora://bridge/bootstrap.js
)JS";

bool same_text_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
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
    std::optional<web::Result<Json>> unanswered;
    if (!answered_.exchange(true)) {
      unanswered.emplace(web::make_error("the command ended without an answer"));
    }
    auto* finish = new Finish{reply_, context_, std::move(unanswered)};
    g_idle_add_full(G_PRIORITY_DEFAULT, finish_cb, finish, nullptr);
  }

  // Hands the answer to the main loop; only the first answer counts.
  void answer(web::Result<Json> result) {
    if (answered_.exchange(true)) return;
    auto* send = new Finish{webkit_script_message_reply_ref(reply_),
                            JSC_CONTEXT(g_object_ref(context_)), std::move(result)};
    g_idle_add_full(G_PRIORITY_DEFAULT, finish_cb, send, nullptr);
  }

 private:
  struct Finish {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    std::optional<web::Result<Json>> result;
  };

  static gboolean finish_cb(gpointer data) {
    std::unique_ptr<Finish> finish(static_cast<Finish*>(data));
    if (finish->result) send(finish->reply, finish->context, *finish->result);
    webkit_script_message_reply_unref(finish->reply);
    g_object_unref(finish->context);
    return G_SOURCE_REMOVE;
  }

  static void send(WebKitScriptMessageReply* reply, JSCContext* context,
                   const web::Result<Json>& result) {
    if (!result) {
      webkit_script_message_reply_return_error_message(reply, result.error().description.c_str());
      return;
    }
    // Sent as JSON text and parsed by the bootstrap: one well-defined conversion, whatever the value.
    const std::string text = result.value().dump(-1, ' ', false, Json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_string(context, text.c_str());  // dump() escapes NUL
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

// "script-message-with-reply-received::vexlora": every frame of the page's main world can post
// here; only the top document's bootstrap knows the token.
gboolean bridge_message_cb(WebKitUserContentManager* /*manager*/, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* record = static_cast<GtkWindowRecord*>(data);
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, frame_refusal);
    return TRUE;
  }
  char* raw = jsc_value_to_string(value);
  const std::string text = raw != nullptr ? raw : "";
  g_free(raw);

  auto message = check_bridge_message(text, record->token);
  if (!message) {
    webkit_script_message_reply_return_error_message(reply, message.error().description.c_str());
    return TRUE;
  }
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  BridgeReply answer = [pending](web::Result<Json> result) { pending->answer(std::move(result)); };
  // Copies, as the host may close the window (and free the record) while handling the call.
  const std::string webview_label = record->webview_label;
  const std::string page_url = record->committed_uri;
  record->backend->host().on_bridge_message(webview_label, page_url, *message, std::move(answer));
  return TRUE;
}

}  // namespace

std::string make_bridge_token() {
  std::random_device source;
  std::array<std::uint32_t, 8> words{};
  for (auto& word : words) word = source();
  static constexpr char digits[] = "0123456789abcdef";
  std::string token;
  token.reserve(words.size() * 8);
  for (std::uint32_t word : words) {
    for (int shift = 28; shift >= 0; shift -= 4) token.push_back(digits[(word >> shift) & 0xF]);
  }
  return token;
}

std::string bridge_bootstrap_source(const std::string& token) {
  std::string source(bootstrap_template);
  const std::string placeholder = "@TOKEN@";
  source.replace(source.find(placeholder), placeholder.size(), token);
  return source;
}

web::Result<std::string> check_bridge_message(std::string_view text, std::string_view token) {
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return web::make_error(frame_refusal);
  const auto found = message.find("token");
  if (found == message.end() || !found->is_string() ||
      !same_text_constant_time(found->get_ref<const std::string&>(), token)) {
    return web::make_error(frame_refusal);
  }
  message.erase(found);
  return message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void install_bridge(GtkWindowRecord& record, const std::vector<PageScript>& init_scripts) {
  WebKitUserContentManager* manager = record.content_manager;
  const std::string bootstrap = bridge_bootstrap_source(record.token);
  WebKitUserScript* script = webkit_user_script_new(
      bootstrap.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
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

  std::string signal = std::string("script-message-with-reply-received::") + handler_name;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(bridge_message_cb), &record);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name,
                                                                          nullptr);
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
