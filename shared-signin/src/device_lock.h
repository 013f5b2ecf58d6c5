// "device.lock" in the sign-in directory: makes every change of the shared
// record exclusive across threads and processes, this program's and the
// maker's other shells alike. The file's name, content (pid + "\n") and the
// 20-second staleness rule by write time are shared with those shells.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <variant>

#include "platform/os/unique_fd.h"

namespace tq::signin {

struct LockTimedOut {};
struct LockIo {
  std::string text;
};
using LockError = std::variant<LockTimedOut, LockIo>;

// The guard of a taken lock; ending it removes the file.
class DeviceLock {
 public:
  DeviceLock(std::filesystem::path path, os::UniqueFd dir);
  DeviceLock(DeviceLock&& other) noexcept;
  DeviceLock& operator=(DeviceLock&& other) noexcept;
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
  ~DeviceLock();

  const std::filesystem::path& path() const { return path_; }
  bool armed() const { return armed_; }

 private:
  friend void release_device_lock(DeviceLock& lock);
  std::filesystem::path path_;
  os::UniqueFd dir_;  // the file is removed relative to the directory it was made in
  bool armed_ = true;
};

inline constexpr std::chrono::seconds kLockStaleAfter{20};
inline constexpr std::chrono::milliseconds kLockPoll{40};

// Takes the lock in `dir` (made if missing), retrying every 40 ms until
// `wait` has passed on the monotonic clock; the first attempt is always made.
// A lock file last written more than 20 s ago by the system clock is stale
// and taken over.
std::expected<DeviceLock, LockError> acquire_device_lock(const std::filesystem::path& dir,
                                                         std::chrono::milliseconds wait);

// Removes the file while the guard is armed, then disarms it.
void release_device_lock(DeviceLock& lock);

}  // namespace tq::signin
