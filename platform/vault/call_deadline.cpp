#include "platform/vault/call_deadline.h"

namespace tq::vault {

CallDeadline::CallDeadline(std::chrono::milliseconds limit) : cancellable_(g_cancellable_new()) {
  const auto due = std::chrono::steady_clock::now() + limit;
  clock_ = std::thread([this, due] {
    std::unique_lock lock(mutex_);
    if (!wake_.wait_until(lock, due, [this] { return finished_; })) {
      passed_.store(true);
      // GCancellable is thread-safe; GDBus completes the pending call with
      // G_IO_ERROR_CANCELLED in the context that made it.
      g_cancellable_cancel(cancellable_);
    }
  });
}

CallDeadline::~CallDeadline() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  wake_.notify_one();
  clock_.join();
  g_object_unref(cancellable_);
}

}  // namespace tq::vault
