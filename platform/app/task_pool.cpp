/*
 * A fixed set of worker threads taking tasks from one queue under one mutex and condition
 * variable. start launches the workers, and spawn queues a task unless the pool is stopping. stop
 * sets the stopping flag, wakes every worker and joins them. Workers drain the queue before they
 * exit, so tasks queued before stop still run.
 */
#include "platform/app/app_state.hpp"

#include <string>
#include <system_error>

namespace vex::app {

web::Result<void> TaskPool::start(unsigned threads) {
  threads_.reserve(threads);
  try {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error& refused) {
    stop();
    return web::make_error(std::string("cannot start the task threads: ") + refused.what());
  }
  return {};
}

TaskPool::~TaskPool() { stop(); }

void TaskPool::spawn(std::function<void()> task) {
  {
    std::lock_guard guard(lock_);
    if (stopping_) return;
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskPool::stop() {
  {
    std::lock_guard guard(lock_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) {
    if (!thread.joinable()) continue;
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();  // a task that stops its own pool ends with the pool's last task
    } else {
      thread.join();
    }
  }
  threads_.clear();
}

void TaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock guard(lock_);
      wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to run
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace vex::app
