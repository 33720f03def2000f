// The GTK backend's runtime: start-up of GTK, the main loop, hand-off of work to the main thread,
// and the operating system's default handler for links.
#include "platform/backend/gtk/gtk_backend.hpp"
#include "platform/backend/gtk/gtk_backend_factory.hpp"
#include "platform/backend/gtk/gtk_bridge.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <utility>

#include "platform/app/profile_folders.hpp"
#include "platform/runtime/runtime.hpp"

namespace vex::app {

namespace {

// A task queued on the main loop; owned by GLib until it has run (or the source is dropped).
struct MainThreadTask {
  GtkBackend* backend = nullptr;
  std::function<void()> run;
};

gboolean run_main_thread_task_cb(gpointer data) {
  auto* task = static_cast<MainThreadTask*>(data);
  // An exception must not unwind through GLib's C frames. A fatal error (the Ready handler's among
  // them) ends the loop and leaves run_event_loop once gtk_main has returned, so it ends the
  // process with its report and exit code 101 as anywhere else. The platform's own tasks catch
  // their other exceptions (packaged tasks keep them for the waiting thread), so any other
  // exception reaching here is dropped.
  try {
    if (task->run) task->run();
  } catch (const rt::FatalError&) {
    task->backend->end_loop_with_fatal_error(std::current_exception());
  } catch (...) {  // NOLINT(bugprone-empty-catch)
  }
  return G_SOURCE_REMOVE;
}

void free_main_thread_task_cb(gpointer data) { delete static_cast<MainThreadTask*>(data); }

// Queues `task` on the default main context. Safe from any thread; runs only inside the loop.
void queue_on_main_loop(GtkBackend* backend, std::function<void()> task) {
  auto* queued = new MainThreadTask{backend, std::move(task)};
  g_idle_add_full(G_PRIORITY_DEFAULT, run_main_thread_task_cb, queued, free_main_thread_task_cb);
}

}  // namespace

std::unique_ptr<Backend> make_gtk_backend() { return std::make_unique<GtkBackend>(); }

GtkBackend::GtkBackend() : main_thread_(std::this_thread::get_id()) {}

GtkBackend::~GtkBackend() {
  for (const auto& record : windows_) {
    if (record->content_manager != nullptr) g_object_unref(record->content_manager);
  }
  web_process_link_.reset();
  if (web_context_ != nullptr) g_object_unref(web_context_);
}

web::Result<void> GtkBackend::create_window_runtime(BackendHost& host) {
  host_ = &host;
  main_thread_ = std::this_thread::get_id();
  // Before GTK and the libraries under it read the environment (the application's task threads
  // start only after this).
  forget_relative_base_folders();
  if (gtk_init_check(nullptr, nullptr) == FALSE) {
    const char* display = gdk_get_display_arg_name();
    if (display == nullptr) display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      return web::make_error("cannot open display: DISPLAY is not set");
    }
    return web::make_error(std::string("cannot open display: ") + display);
  }
  runtime_ready_ = true;
  return {};
}

int GtkBackend::run_event_loop(std::function<void()> on_ready) {
  exit_code_ = 0;
  fatal_error_ = nullptr;
  // Ready is the loop's first event: queued before the loop starts, it runs as soon as it spins.
  queue_on_main_loop(this, std::move(on_ready));
  gtk_main();
  // A fatal error ended the loop: raise it again here, outside GLib, on its way to the run time.
  if (fatal_error_) std::rethrow_exception(std::exchange(fatal_error_, nullptr));
  return exit_code_;
}

void GtkBackend::end_loop_with_fatal_error(std::exception_ptr error) {
  if (!fatal_error_) fatal_error_ = std::move(error);
  if (gtk_main_level() > 0) gtk_main_quit();
}

void GtkBackend::exit_event_loop(int code) {
  if (is_main_thread() && gtk_main_level() > 0) {
    exit_code_ = code;
    gtk_main_quit();
    return;
  }
  queue_on_main_loop(this, [this, code] {
    exit_code_ = code;
    if (gtk_main_level() > 0) gtk_main_quit();
  });
}

void GtkBackend::post_to_main_thread(std::function<void()> task) {
  queue_on_main_loop(this, std::move(task));
}

bool GtkBackend::is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

GtkWindowRecord* GtkBackend::find_window(std::string_view window_label) const {
  auto found = std::find_if(windows_.begin(), windows_.end(), [&](const auto& record) {
    return record->window_label == window_label;
  });
  return found == windows_.end() ? nullptr : found->get();
}

GtkWindowRecord* GtkBackend::find_webview(std::string_view webview_label) const {
  auto found = std::find_if(windows_.begin(), windows_.end(), [&](const auto& record) {
    return record->webview_label == webview_label;
  });
  return found == windows_.end() ? nullptr : found->get();
}

void GtkBackend::forget_window(GtkWindowRecord* record) {
  auto found = std::find_if(windows_.begin(), windows_.end(),
                            [&](const auto& held) { return held.get() == record; });
  if (found == windows_.end()) return;
  std::unique_ptr<GtkWindowRecord> owned = std::move(*found);
  windows_.erase(found);
  if (owned->content_manager != nullptr) {
    uninstall_bridge(*owned);
    g_object_unref(owned->content_manager);
    owned->content_manager = nullptr;
  }
  if (owned->webview != nullptr) g_signal_handlers_disconnect_by_data(owned->webview, owned.get());
  const std::string label = owned->window_label;
  owned.reset();
  // Last, as the host may end the loop when this was the last window.
  host_->on_window_destroyed(label);
}

web::Result<void> GtkBackend::open_with_default_handler(std::string_view uri) {
  const std::string text(uri);
  if (text.find('\0') != std::string::npos) {
    return web::make_error("cannot open `" + text.substr(0, text.find('\0')) +
                           "`: the address holds a NUL character");
  }
  GError* error = nullptr;
  // GIO looks the handler up by the URI's scheme and launches it directly: no shell and no
  // command line is built from the text.
  if (g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error) == FALSE) {
    std::string message = "cannot open `" + text + "`: ";
    message += error != nullptr ? error->message : "no handler";
    if (error != nullptr) g_error_free(error);
    return web::make_error(std::move(message));
  }
  return {};
}

}  // namespace vex::app
