/*
 * Runs queued jobs on threads that share one locked state block. submit queues a job and wakes a
 * worker, which takes the oldest job, runs it with the lock released and goes back to waiting. The
 * destructor sets the stop flag, takes the queue and the thread list out under the lock, then
 * wakes and joins the threads.
 */
#include "platform/shell/runtime.h"

#include <algorithm>

namespace tq::shell {

ThreadPool::ThreadPool(std::size_t threads, std::size_t max_threads)
    : max_threads_(std::max(threads, max_threads)) {
  std::lock_guard lock(state_->mutex);
  for (std::size_t i = 0; i < threads; ++i) start_thread();
}

ThreadPool::~ThreadPool() {
  std::deque<std::move_only_function<void()>> dropped;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    // Jobs never started are dropped: their promises break, so their futures
    // report NotJoined instead of waiting forever.
    dropped.swap(state_->queue);
    threads.swap(threads_);
  }
  state_->wake.notify_all();
  dropped.clear();
  for (std::thread& thread : threads) {
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else {
      thread.join();
    }
  }
}

void ThreadPool::start_thread() {
  threads_.emplace_back([state = state_] { worker(state); });
}

void ThreadPool::submit(std::move_only_function<void()> job) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->queue.push_back(std::move(job));
    // A woken worker counts as idle until it holds the lock again, so idle is compared with the
    // queue length: one idle thread and two queued jobs give 1 < 2 and start another.
    if (state_->idle < state_->queue.size() && threads_.size() < max_threads_) start_thread();
  }
  state_->wake.notify_one();
}

void ThreadPool::worker(std::shared_ptr<State> state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    ++state->idle;
    state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
    --state->idle;
    if (state->stopping) return;
    std::move_only_function<void()> job = std::move(state->queue.front());
    state->queue.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // its captures die outside the lock, perhaps with the pool
    lock.lock();
  }
}

namespace {
std::size_t default_workers() {
  // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 2.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
}
}  // namespace

Runtime::Runtime() : Runtime(default_workers(), 64) {}

// The blocking pool starts without threads: its first job finds 0 < 1 and starts one.
Runtime::Runtime(std::size_t workers, std::size_t max_blocking)
    : workers_(workers, workers), blocking_(0, max_blocking) {}

}  // namespace tq::shell
