/*
 * Implements the display-less backend in memory. create_window_runtime records the host and takes
 * the calling thread as the main thread. run_event_loop then drains a mutex-guarded task queue
 * until an exit code is set and the queue is empty. call and invoke hand a bridge message to the
 * host and keep running queued tasks until the answer callback fills a shared slot. Windows live
 * in a map keyed by label: create_window fills one in from its definition and sends the first
 * address through navigate, which asks the host before committing.
 */
#include "platform/backend/headless/headless_backend.hpp"

#include <utility>

#include "platform/app/bridge.hpp"

namespace vex::app {

// The host is not owned and must outlive the backend. is_main_thread only compares against the
// thread recorded here.
web::Result<void> HeadlessBackend::create_window_runtime(BackendHost& host) {
  host_ = &host;
  main_thread_ = std::this_thread::get_id();
  return {};
}

// on_ready runs before any queued task.
int HeadlessBackend::run_event_loop(std::function<void()> on_ready) {
  on_ready();
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock guard(lock_);
      wake_.wait(guard, [this] { return exit_code_.has_value() || !tasks_.empty(); });
      // The loop returns only once the queue is empty, so tasks queued before or after
      // exit_event_loop still run. With two tasks queued and exit_event_loop(3), both run and then
      // 3 is returned.
      if (tasks_.empty()) return *exit_code_;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

void HeadlessBackend::exit_event_loop(int code) {
  {
    std::lock_guard guard(lock_);
    // The first exit code wins: exit_event_loop(1) followed by exit_event_loop(2) ends the loop
    // with 1.
    if (!exit_code_) exit_code_ = code;
  }
  wake_.notify_all();
}

std::optional<int> HeadlessBackend::exit_code() const {
  std::lock_guard guard(lock_);
  return exit_code_;
}

void HeadlessBackend::post_to_main_thread(std::function<void()> task) {
  {
    std::lock_guard guard(lock_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_all();
}

bool HeadlessBackend::is_main_thread() const { return std::this_thread::get_id() == main_thread_; }

bool HeadlessBackend::run_pending() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard guard(lock_);
    // Swapping out the whole queue means the lock is not held while tasks run, so a task may post
    // more work. Tasks it posts land in the emptied queue for a later call instead of this batch.
    batch.swap(tasks_);
  }
  for (auto& task : batch) task();
  return !batch.empty();
}

web::Result<void> HeadlessBackend::create_window(const WebviewCreateRequest& request) {
  if (windows_.contains(request.window_label)) {
    return web::make_error("a window labelled `" + request.window_label + "` already exists");
  }
  const WindowDefinition& definition = *request.definition;
  HeadlessWindow window;
  window.label = request.window_label;
  window.title = definition.title;
  window.definition = definition;
  window.icon = request.icon;
  window.init_scripts = request.init_scripts;
  window.data_directory = request.data_directory;
  window.inner_size = {static_cast<std::uint32_t>(definition.width),
                       static_cast<std::uint32_t>(definition.height)};
  window.outer_size = window.inner_size;
  // A position needs both x and y. With only one of them, the window is centred if asked, or else
  // stays at (0, 0).
  if (definition.x && definition.y) {
    window.position = {static_cast<std::int32_t>(*definition.x),
                       static_cast<std::int32_t>(*definition.y)};
  } else if (definition.center) {
    // Centres on the simulated screen: an 800 x 600 window lands at (560, 240).
    window.position = {
        static_cast<std::int32_t>((screen_size.width - window.outer_size.width) / 2),
        static_cast<std::int32_t>((screen_size.height - window.outer_size.height) / 2)};
  }
  window.maximized = definition.maximized;
  window.visible = definition.visible;
  {
    // Inserted under the lock because evaluate_script, has_window and window_labels read the map
    // under it.
    std::lock_guard guard(lock_);
    windows_.emplace(request.window_label, std::move(window));
  }
  // The first navigation goes through the application's navigation policy like every other.
  navigate(request.webview_label, request.url);
  return {};
}

// A host refusal returns false and leaves the committed address as it was. With no host, every
// navigation is allowed. An unknown label still returns true but commits nothing.
bool HeadlessBackend::navigate(std::string_view webview_label, std::string_view url) {
  if (host_ != nullptr && !host_->on_navigation(webview_label, url)) return false;
  if (auto* window = this->window(webview_label)) {
    window->url = std::string(url);
    if (host_ != nullptr) host_->on_page_committed(webview_label, window->url);
  }
  return true;
}

web::Result<Json> HeadlessBackend::call(std::string_view webview_label, std::string_view message,
                                        std::optional<std::string_view> page_url) {
  // The page's address is `page_url` when given, else the window's committed address, else empty.
  std::string address;
  if (page_url) {
    address = std::string(*page_url);
  } else if (auto* window = this->window(webview_label)) {
    address = window->url;
  }
  struct Slot {
    std::mutex lock;
    std::optional<web::Result<std::string>> answer;
  };
  // Shared between this frame and the callback, so the slot stays valid however long the host
  // keeps the callback.
  auto slot = std::make_shared<Slot>();
  host_->on_bridge_message(webview_label, address, message,
                           [this, slot](web::Result<std::string> answer) {
                             {
                               std::lock_guard guard(slot->lock);
                               slot->answer.emplace(std::move(answer));
                             }
                             wake_.notify_all();
                           });
  // Each round checks the slot, then runs queued tasks, then waits at most 5 ms. The wait watches
  // only the task queue, so an answer given from another thread is seen when that timeout ends.
  for (;;) {
    {
      std::lock_guard guard(slot->lock);
      if (slot->answer) {
        // A host error is returned as it came.
        if (!*slot->answer) return std::move(*slot->answer).error();
        // The page parses the text it gets; so do the tests.
        Json value = Json::parse(**slot->answer, nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded())
          return web::make_error("the answer is not JSON text: " + **slot->answer);
        return value;
      }
    }
    if (run_pending()) continue;
    std::unique_lock guard(lock_);
    wake_.wait_for(guard, std::chrono::milliseconds(5), [this] { return !tasks_.empty(); });
  }
}

web::Result<Json> HeadlessBackend::invoke(std::string_view webview_label, std::string_view command,
                                          const Json& args,
                                          std::optional<std::string_view> page_url) {
  // The message is a JSON object holding the command under "cmd" and its arguments under "args".
  Json message = {{"cmd", command}, {"args", args}};
  return call(webview_label, message.dump(), page_url);
}

void HeadlessBackend::close_by_user(std::string_view window_label) {
  {
    std::lock_guard guard(lock_);
    auto found = windows_.find(window_label);
    // Closing an unknown label does nothing and tells the host nothing.
    if (found == windows_.end()) return;
    windows_.erase(found);
  }
  // The host is told after the lock is released, so it may call back into the backend.
  if (host_ != nullptr) host_->on_window_destroyed(window_label);
}

void HeadlessBackend::evaluate_script(std::string_view webview_label, std::string script) {
  std::lock_guard guard(lock_);
  auto found = windows_.find(webview_label);
  // Scripts for an unknown label are dropped.
  if (found != windows_.end()) found->second.evaluated_scripts.push_back(std::move(script));
}

std::vector<std::string> HeadlessBackend::evaluated_scripts(std::string_view webview_label) const {
  std::lock_guard guard(lock_);
  auto found = windows_.find(webview_label);
  return found == windows_.end() ? std::vector<std::string>{} : found->second.evaluated_scripts;
}

void HeadlessBackend::clear_evaluated_scripts(std::string_view webview_label) {
  std::lock_guard guard(lock_);
  auto found = windows_.find(webview_label);
  if (found != windows_.end()) found->second.evaluated_scripts.clear();
}

web::Result<void> HeadlessBackend::open_with_default_handler(std::string_view uri) {
  std::lock_guard guard(lock_);
  opened_.emplace_back(uri);
  return {};
}

std::vector<std::string> HeadlessBackend::opened_uris() const {
  std::lock_guard guard(lock_);
  return opened_;
}

bool HeadlessBackend::has_window(std::string_view label) const {
  std::lock_guard guard(lock_);
  return windows_.contains(label);
}

// Takes no lock; the result points into the map and stays valid only until that window is erased.
// find turns a miss into an error.
HeadlessWindow* HeadlessBackend::window(std::string_view label) {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : &found->second;
}

web::Result<HeadlessWindow*> HeadlessBackend::find(std::string_view label) {
  if (auto* found = window(label)) return found;
  return web::make_error("window `" + std::string(label) + "` not found");
}

}  // namespace vex::app
