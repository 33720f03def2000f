// The application manager behind every App handle. Private to the platform layer.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "platform/app/app.hpp"
#include "platform/app/application_context.hpp"
#include "platform/app/backend.hpp"
#include "platform/app/plugin.hpp"
#include "platform/web/result.hpp"
#include "platform/web/url.hpp"

namespace vex::app {

// A small fixed pool of task threads for the asynchronous bridge commands.
class TaskPool {
 public:
  TaskPool() = default;
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Starts the threads; when the operating system refuses one, the ones started are stopped again.
  web::Result<void> start(unsigned threads);
  void spawn(std::function<void()> task);
  // Finishes the queued tasks and joins the threads; spawn() afterwards runs nothing.
  void stop();

 private:
  void work();
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

class AppState : public std::enable_shared_from_this<AppState>, private BackendHost {
 public:
  AppState(ApplicationContext context, std::unique_ptr<Backend> backend, SetupHook setup_hook);
  ~AppState() override;

  [[nodiscard]] App handle() { return App(shared_from_this()); }
  [[nodiscard]] BackendHost& host() { return *this; }

  const ApplicationContext context;
  const std::unique_ptr<Backend> backend;
  SetupHook setup_hook;
  // The front-end location when it is a remote URL: calls from its scheme, host and port are local.
  std::optional<web::Url> front_end_url;

  // The plugin list: filled while the application is built, read-only afterwards.
  std::vector<std::shared_ptr<const Plugin>> plugins;

  // Web views and windows the application manages.
  mutable std::mutex registry_lock;
  std::map<std::string, Webview, std::less<>> webviews;
  std::set<std::string, std::less<>> windows;

  mutable std::mutex managed_lock;
  std::map<std::type_index, std::shared_ptr<void>> managed;

  TaskPool tasks;

 private:
  bool on_navigation(std::string_view webview_label, std::string_view url) override;
  void on_bridge_message(std::string_view webview_label, std::string_view page_url,
                         std::string_view message, BridgeReply reply) override;
  void on_window_destroyed(std::string_view window_label) override;
  void on_page_committed(std::string_view webview_label,
                         std::string_view url) override;  // events.cpp
};

}  // namespace vex::app
