// create_window: a GTK window laid out from its definition, holding one web view of the shared web
// context, with the bridge and the page scripts installed before the first load.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "platform/backend/gtk/gtk_backend.hpp"
#include "platform/backend/gtk/gtk_bridge.hpp"
#include "platform/backend/gtk/gtk_navigation.hpp"

namespace vex::app {

namespace {

// GTK sizes are whole logical pixels; a definition's are doubles.
int to_pixels(double value) {
  if (!std::isfinite(value)) return 1;
  return static_cast<int>(std::clamp(std::lround(value), 1L, 32767L));
}

// A pixbuf that owns a copy of the icon's RGBA rows.
web::Result<GdkPixbuf*> make_icon_pixbuf(const IconImage& icon) {
  const auto bytes = icon.bytes();
  if (icon.width == 0 || icon.height == 0 || icon.width > 4096 || icon.height > 4096 ||
      bytes.size() != std::size_t{icon.width} * icon.height * 4) {
    return web::make_error("invalid window icon: " + std::to_string(icon.width) + "x" +
                           std::to_string(icon.height) + " with " + std::to_string(bytes.size()) +
                           " bytes of RGBA");
  }
  GBytes* copy = g_bytes_new(bytes.data(), bytes.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(copy, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width) * 4);
  g_bytes_unref(copy);
  return pixbuf;
}

void apply_geometry(GtkWindow* window, const WindowDefinition& definition) {
  gtk_window_set_default_size(window, to_pixels(definition.width), to_pixels(definition.height));

  GdkGeometry hints{};
  int mask = 0;
  if (definition.min_width || definition.min_height) {
    // -1 lets GTK use the contents' own minimum for a dimension the definition leaves open.
    hints.min_width = definition.min_width ? to_pixels(*definition.min_width) : -1;
    hints.min_height = definition.min_height ? to_pixels(*definition.min_height) : -1;
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (definition.max_width || definition.max_height) {
    hints.max_width = definition.max_width ? to_pixels(*definition.max_width) : G_MAXSHORT;
    hints.max_height = definition.max_height ? to_pixels(*definition.max_height) : G_MAXSHORT;
    mask |= GDK_HINT_MAX_SIZE;
  }
  if (mask != 0) {
    gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
  }

  // Placed by x and y only when both are given; otherwise centred when asked.
  if (definition.x && definition.y) {
    gtk_window_move(window, static_cast<int>(std::lround(*definition.x)),
                    static_cast<int>(std::lround(*definition.y)));
  } else if (definition.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
}

void apply_window_flags(GtkWindow* window, const WindowDefinition& definition) {
  gtk_window_set_title(window, definition.title.c_str());
  gtk_window_set_resizable(window, definition.resizable ? TRUE : FALSE);
  gtk_window_set_decorated(window, definition.decorations ? TRUE : FALSE);
  gtk_window_set_deletable(window, definition.closable ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(window, definition.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_accept_focus(window, definition.focusable ? TRUE : FALSE);
  gtk_window_set_focus_on_map(window, definition.focus ? TRUE : FALSE);
  if (definition.always_on_top) gtk_window_set_keep_above(window, TRUE);
  if (definition.always_on_bottom) gtk_window_set_keep_below(window, TRUE);
  if (definition.visible_on_all_workspaces) gtk_window_stick(window);
  if (definition.maximized) gtk_window_maximize(window);
  if (definition.fullscreen) gtk_window_fullscreen(window);
}

void apply_webview_settings(WebKitWebView* webview, const WindowDefinition& definition) {
  WebKitSettings* settings = webkit_web_view_get_settings(webview);
  if (definition.user_agent)
    webkit_settings_set_user_agent(settings, definition.user_agent->c_str());
  webkit_settings_set_enable_developer_extras(settings, definition.devtools.value_or(false));
  webkit_settings_set_enable_javascript(settings, definition.javascript_disabled ? FALSE : TRUE);
  // No back/forward cache: Back and Forward load the page afresh. The host keeps a view's page
  // state (event listeners, image and menu resources) for the one document the view shows and drops
  // it when another document commits; a page kept alive in the cache would come back still holding
  // ids the host has forgotten. With the cache off, one view has one live document at a time, so
  // state never has to be told apart by document, and nothing a page left behind can be reached by
  // the next one.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  if (definition.background_color) {
    const auto& rgba = *definition.background_color;
    const GdkRGBA color{rgba[0] / 255.0, rgba[1] / 255.0, rgba[2] / 255.0, rgba[3] / 255.0};
    webkit_web_view_set_background_color(webview, &color);
  }
}

gboolean window_state_cb(GtkWidget* /*widget*/, GdkEventWindowState* event, gpointer data) {
  static_cast<GtkWindowRecord*>(data)->state = event->new_window_state;
  return FALSE;
}

// "destroy" of the window: its web view is still alive here (children go in the cleanup stage).
void window_destroy_cb(GtkWidget* /*widget*/, gpointer data) {
  auto* record = static_cast<GtkWindowRecord*>(data);
  record->window = nullptr;
  record->backend->forget_window(record);
}

}  // namespace

web::Result<void> GtkBackend::create_window(const WebviewCreateRequest& request) {
  if (!runtime_ready_ || host_ == nullptr) {
    return web::make_error("the window runtime has not been created");
  }
  if (request.definition == nullptr) {
    return web::make_error("window `" + request.window_label + "` has no definition");
  }
  if (find_window(request.window_label) != nullptr) {
    return web::make_error("a window labelled `" + request.window_label + "` already exists");
  }
  if (find_webview(request.webview_label) != nullptr) {
    return web::make_error("a webview labelled `" + request.webview_label + "` already exists");
  }
  const WindowDefinition& definition = *request.definition;

  // The one web context, made for the first window with its profile folders; every later window
  // shares it, so it must ask for the same folders.
  if (web_context_ == nullptr) {
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", request.data_directory.c_str(),  //
        "base-cache-directory", request.cache_directory.c_str(), nullptr);
    // Cookies are kept in the engine's SQLite store in the profile folder, written as they are
    // set, so a sign-in survives a restart (and a crash) like the page's other storage; without
    // it the engine keeps them in memory only. Session cookies stay in memory, as in a browser.
    const auto cookie_store = request.data_directory / "cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(data_manager), cookie_store.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    web_context_ = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    // Before the first web process starts: the module that tells the window's own navigations from
    // its frames'. Without it every navigation of every frame is held to the guard.
    web_process_link_ = WebProcessLink::install(*this, web_context_);
    profile_data_directory_ = request.data_directory;
    profile_cache_directory_ = request.cache_directory;
  } else if (request.data_directory != profile_data_directory_ ||
             request.cache_directory != profile_cache_directory_) {
    return web::make_error("window `" + request.window_label +
                           "` asks for another profile folder than the one in use: " +
                           request.data_directory.string());
  }

  GdkPixbuf* icon = nullptr;
  if (request.icon) {
    auto pixbuf = make_icon_pixbuf(*request.icon);
    if (!pixbuf) return std::move(pixbuf).error();
    icon = *pixbuf;
  }

  auto record = std::make_unique<GtkWindowRecord>();
  record->backend = this;
  record->window_label = request.window_label;
  record->webview_label = request.webview_label;
  record->definition = request.definition;

  // The web view, its own content manager, the bridge's scripts and handler, the page scripts.
  record->content_manager = webkit_user_content_manager_new();
  if (auto installed = install_bridge(*record, request.init_scripts); !installed) {
    g_object_unref(record->content_manager);
    if (icon != nullptr) g_object_unref(icon);
    return std::move(installed).error();
  }
  record->webview =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,         //
                                   "web-context", web_context_,  //
                                   "user-content-manager", record->content_manager, nullptr));
  apply_webview_settings(record->webview, definition);
  connect_navigation_signals(*record);

  // The window around it.
  record->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  apply_window_flags(record->window, definition);
  apply_geometry(record->window, definition);
  if (icon != nullptr) {
    gtk_window_set_default_icon(icon);
    gtk_window_set_icon(record->window, icon);
    g_object_unref(icon);
  }
  record->layout = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_box_pack_end(record->layout, GTK_WIDGET(record->webview), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(record->window), GTK_WIDGET(record->layout));
  g_signal_connect(record->window, "window-state-event", G_CALLBACK(window_state_cb), record.get());
  g_signal_connect(record->window, "destroy", G_CALLBACK(window_destroy_cb), record.get());

  GtkWindowRecord* live = record.get();
  windows_.push_back(std::move(record));

  gtk_widget_show_all(GTK_WIDGET(live->layout));
  if (definition.visible) gtk_widget_show(GTK_WIDGET(live->window));
  if (definition.focus && definition.visible) gtk_window_present(live->window);

  // The first navigation goes through decide-policy like every other.
  webkit_web_view_load_uri(live->webview, request.url.c_str());
  return {};
}

}  // namespace vex::app
