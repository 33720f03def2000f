// The baseline of the start-up comparison: the least a WebKitGTK program does to show one page. One
// GtkWindow with one WebKitWebView, the size of the application's main window, loading one address,
// plus one script message handler with reply, "bench", in the main world. The handler does what any
// bridge must do at the least: it reads the message as text and answers with a value made from JSON
// text. No checks, no routing: the raw cost of a script message round trip.
//
//   plain_webkit URL [WIDTH HEIGHT]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

gboolean on_message_with_reply(WebKitUserContentManager* /*manager*/, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer /*data*/) {
  char* text = jsc_value_to_string(message);
  JSCContext* context = jsc_value_get_context(message);
  // The answer does not depend on the message, but the message is read as a bridge would read it.
  JSCValue* answer = jsc_value_new_from_json(context, text != nullptr ? "\"1.1.0\"" : "null");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  g_free(text);
  return TRUE;
}

int parse_size(const char* text, int fallback) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return (end != text && *end == '\0' && value > 0 && value < 100000) ? static_cast<int>(value)
                                                                      : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: plain_webkit URL [WIDTH HEIGHT]\n");
    return 2;
  }
  const std::string url = argv[1];
  const int width = argc == 4 ? parse_size(argv[2], 1440) : 1440;
  const int height = argc == 4 ? parse_size(argv[3], 900) : 900;

  gtk_init(&argc, &argv);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::bench",
                   G_CALLBACK(on_message_with_reply), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "plain WebKitGTK");
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}
