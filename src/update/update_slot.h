// The download in progress, shared by the update commands: a lock around an
// optional PendingDownload. The lock is poisonable: a holder that ends
// abnormally (an exception escaping while it holds the lock) poisons it, and
// every later attempt to take it fails.
#pragma once

#include <cstdint>
#include <exception>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>

namespace tq::update {

struct PendingDownload {
  std::filesystem::path path;  // the installer file in the "tamvo-update" folder
  std::uint64_t total = 0;     // announced size; 0 when not announced
  std::uint64_t received = 0;  // decoded bytes appended so far
};

struct SlotPoisoned {};

class UpdateSlot {
 public:
  // Holds the lock; poisons the slot when destroyed by an escaping exception.
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : slot_(std::exchange(other.slot_, nullptr)), exceptions_(other.exceptions_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (slot_ == nullptr) return;
      if (std::uncaught_exceptions() > exceptions_) slot_->poisoned_ = true;
      slot_->mutex_.unlock();
    }
    std::optional<PendingDownload>& operator*() const { return slot_->download_; }
    std::optional<PendingDownload>* operator->() const { return &slot_->download_; }

   private:
    friend class UpdateSlot;
    explicit Guard(UpdateSlot& slot) : slot_(&slot), exceptions_(std::uncaught_exceptions()) {}
    UpdateSlot* slot_;
    int exceptions_;
  };

  UpdateSlot() = default;
  UpdateSlot(const UpdateSlot&) = delete;
  UpdateSlot& operator=(const UpdateSlot&) = delete;

  std::expected<Guard, SlotPoisoned> lock() {
    mutex_.lock();
    if (poisoned_) {
      mutex_.unlock();
      return std::unexpected(SlotPoisoned{});
    }
    return Guard(*this);
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // guarded by mutex_
  std::optional<PendingDownload> download_;
};

}  // namespace tq::update
