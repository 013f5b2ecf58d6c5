#pragma once
// A GCancellable that cancels itself when a deadline passes. The clock runs on
// a thread of its own, so the deadline holds whatever main context (if any)
// the calling thread runs: a timer source on the caller's context would never
// fire while the caller sits inside a blocking libsecret call.

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tq::vault {

class CallDeadline {
 public:
  explicit CallDeadline(std::chrono::milliseconds limit);
  ~CallDeadline();  // stops the clock and waits for its thread
  CallDeadline(const CallDeadline&) = delete;
  CallDeadline& operator=(const CallDeadline&) = delete;

  GCancellable* cancellable() const { return cancellable_; }
  // True once the deadline passed and the cancellable was cancelled.
  bool passed() const { return passed_.load(); }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool finished_ = false;
  std::atomic<bool> passed_{false};
  std::thread clock_;
};

}  // namespace tq::vault
