#include "shared-signin/src/device_lock.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/os/clock.h"
#include "shared-signin/src/signin_directory.h"

namespace tq::signin {
namespace {

constexpr char kLockName[] = "device.lock";

// Holds flock on the sign-in directory itself. Only this program's processes
// take it: it makes "is it stale? remove it, create ours" one step among
// them, so two waiters never both take over the same stale lock. Other shells
// still see only "device.lock".
class DirectoryFlock {
 public:
  explicit DirectoryFlock(int dir_fd) : fd_(dir_fd) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~DirectoryFlock() { ::flock(fd_, LOCK_UN); }
  DirectoryFlock(const DirectoryFlock&) = delete;
  DirectoryFlock& operator=(const DirectoryFlock&) = delete;

 private:
  int fd_;
};

enum class CreateResult { Created, Exists, Failed };

CreateResult create_lock_file(int dir_fd, int& err) {
  os::UniqueFd fd(
      ::openat(dir_fd, kLockName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    err = errno;
    return err == EEXIST ? CreateResult::Exists : CreateResult::Failed;
  }
  const std::string content = fmt::format("{}\n", ::getpid());
  // The content is informative only; a failed write still holds the lock.
  [[maybe_unused]] auto written = ::write(fd.get(), content.data(), content.size());
  return CreateResult::Created;
}

// Stale only when strictly more than 20 s old by the system clock; a write
// time in the future or unreadable metadata is never stale.
bool lock_file_is_stale(int dir_fd) {
  struct stat st{};
  if (::fstatat(dir_fd, kLockName, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  const std::int64_t written_ns =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  const std::int64_t age_ns = os::system_time_ns() - written_ns;
  return age_ns > std::chrono::nanoseconds(kLockStaleAfter).count();
}

}  // namespace

DeviceLock::DeviceLock(std::filesystem::path path, os::UniqueFd dir)
    : path_(std::move(path)), dir_(std::move(dir)) {}

DeviceLock::DeviceLock(DeviceLock&& other) noexcept
    : path_(std::move(other.path_)),
      dir_(std::move(other.dir_)),
      armed_(std::exchange(other.armed_, false)) {}

DeviceLock& DeviceLock::operator=(DeviceLock&& other) noexcept {
  if (this != &other) {
    release_device_lock(*this);
    path_ = std::move(other.path_);
    dir_ = std::move(other.dir_);
    armed_ = std::exchange(other.armed_, false);
  }
  return *this;
}

DeviceLock::~DeviceLock() { release_device_lock(*this); }

void release_device_lock(DeviceLock& lock) {
  if (!lock.armed_) return;
  ::unlinkat(lock.dir_.get(), kLockName, 0);
  lock.armed_ = false;
}

std::expected<DeviceLock, LockError> acquire_device_lock(const std::filesystem::path& dir,
                                                         std::chrono::milliseconds wait) {
  auto dir_fd = open_signin_dir(dir, CreateMissing::Yes);
  if (!dir_fd) return std::unexpected(LockIo{dir_fd.error()});
  const auto path = dir / kLockName;
  const auto start = os::MonotonicClock::now();
  for (;;) {
    int err = 0;
    switch (create_lock_file(dir_fd->get(), err)) {
      case CreateResult::Created:
        return DeviceLock(path, std::move(*dir_fd));
      case CreateResult::Failed:
        return std::unexpected(LockIo{fmt::format("cannot create {}: {}", path.string(),
                                                  std::strerror(err))});
      case CreateResult::Exists:
        break;
    }
    {
      DirectoryFlock exclusive(dir_fd->get());
      if (lock_file_is_stale(dir_fd->get())) {
        ::unlinkat(dir_fd->get(), kLockName, 0);
        switch (create_lock_file(dir_fd->get(), err)) {
          case CreateResult::Created:
            return DeviceLock(path, std::move(*dir_fd));
          case CreateResult::Failed:
            return std::unexpected(LockIo{fmt::format("cannot create {}: {}", path.string(),
                                                      std::strerror(err))});
          case CreateResult::Exists:
            continue;  // another shell was quicker: look again at once
        }
      }
    }
    if (os::MonotonicClock::now() - start >= wait) return std::unexpected(LockTimedOut{});
    std::this_thread::sleep_for(kLockPoll);
  }
}

}  // namespace tq::signin
