// The async runtime: a fixed pool of worker threads for tasks and a separate
// pool for blocking jobs. Both hand back a JobFuture. A job "dies" when an
// exception escapes it (or it is dropped unrun at shutdown); its future then
// reports NotJoined and never rethrows.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace tq::shell {

enum class JoinError { NotJoined };

inline const char* join_error_text(JoinError) {
  return "could not be joined";
}

template <class T>
class JobFuture {
 public:
  JobFuture() = default;
  explicit JobFuture(std::future<T> future) : future_(std::move(future)) {}

  // Waits for the job. Only one get() per future.
  std::expected<T, JoinError> get() {
    if (!future_.valid()) return std::unexpected(JoinError::NotJoined);
    try {
      if constexpr (std::is_void_v<T>) {
        future_.get();
        return {};
      } else {
        return future_.get();
      }
    } catch (...) {
      return std::unexpected(JoinError::NotJoined);
    }
  }

  bool ready() const {
    return future_.valid() &&
           future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

 private:
  std::future<T> future_;
};

// A set of threads taking jobs from one queue. `grow` pools start a new
// thread whenever no thread is idle (up to max_threads), so blocking jobs
// never wait behind each other.
class ThreadPool {
 public:
  ThreadPool(std::size_t threads, std::size_t max_threads);
  // Drops the queued jobs and joins every thread. When the last owner of the
  // pool goes inside one of its own jobs (a task holding the last handle to
  // the application), that thread is left to end by itself instead.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void submit(std::move_only_function<void()> job);

 private:
  // Shared with the threads, so a thread whose job destroyed the pool still
  // has its queue and lock to look at while it ends.
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::move_only_function<void()>> queue;
    std::size_t idle = 0;
    bool stopping = false;
  };
  static void worker(std::shared_ptr<State> state);
  void start_thread();

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<std::thread> threads_;  // guarded by state_->mutex
  std::size_t max_threads_;
};

class Runtime {
 public:
  Runtime();  // workers: the number of cores (2 to 8); blocking pool up to 64 threads
  Runtime(std::size_t workers, std::size_t max_blocking);

  template <class F>
  auto run_task(F&& fn) -> JobFuture<std::invoke_result_t<std::decay_t<F>>> {
    return submit_to(workers_, std::forward<F>(fn));
  }

  template <class F>
  auto run_blocking(F&& fn) -> JobFuture<std::invoke_result_t<std::decay_t<F>>> {
    return submit_to(blocking_, std::forward<F>(fn));
  }

 private:
  template <class F>
  static auto submit_to(ThreadPool& pool, F&& fn)
      -> JobFuture<std::invoke_result_t<std::decay_t<F>>> {
    using T = std::invoke_result_t<std::decay_t<F>>;
    auto promise = std::make_shared<std::promise<T>>();
    JobFuture<T> future(promise->get_future());
    pool.submit([promise, job = std::decay_t<F>(std::forward<F>(fn))]() mutable {
      try {
        if constexpr (std::is_void_v<T>) {
          job();
          promise->set_value();
        } else {
          promise->set_value(job());
        }
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
    });
    return future;
  }

  ThreadPool workers_;
  ThreadPool blocking_;
};

}  // namespace tq::shell
