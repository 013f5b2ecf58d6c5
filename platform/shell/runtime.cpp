#include "platform/shell/runtime.h"

#include <algorithm>

namespace tq::shell {

ThreadPool::ThreadPool(std::size_t threads, std::size_t max_threads)
    : max_threads_(std::max(threads, max_threads)) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { worker(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Jobs never started are dropped: their promises break, so their futures
    // report NotJoined instead of waiting forever.
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ThreadPool::submit(std::move_only_function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(job));
    if (idle_ < queue_.size() && threads_.size() < max_threads_) {
      threads_.emplace_back([this] { worker(); });
    }
  }
  wake_.notify_one();
}

void ThreadPool::worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    std::move_only_function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // its captures die outside the lock
    lock.lock();
  }
}

namespace {
std::size_t default_workers() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
}
}  // namespace

Runtime::Runtime() : Runtime(default_workers(), 64) {}

Runtime::Runtime(std::size_t workers, std::size_t max_blocking)
    : workers_(workers, workers), blocking_(0, max_blocking) {}

}  // namespace tq::shell
