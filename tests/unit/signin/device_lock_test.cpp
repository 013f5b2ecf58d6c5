/*
 * Tests the device lock with real files in a temporary folder. The lock is a file holding its
 * owner's process id: acquiring creates it, releasing deletes it, and a file left by another
 * holder blocks the caller until the wait runs out, unless it is more than twenty seconds old. A
 * wait that runs out is reported as LockTimedOut, a file system failure as LockIo. plant_lock
 * plays the other holder by writing a foreign id and setting the file's times.
 */
#include "shared-signin/src/device_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/os/clock.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace tq::signin {
namespace {

using namespace std::chrono_literals;

class DeviceLockTest : public ::testing::Test {
 protected:
  testing::TempFolder tmp;
  testing::ScopedEnv env;
  std::filesystem::path dir = tmp / "tamvo-signin-test";
  std::filesystem::path lock_file = dir / "device.lock";

  // With TMPDIR set to the test's folder, dir lies directly in the temporary folder, where links
  // are refused. TAMVO_SIGNIN_DIR must be unset, because a folder chosen that way may be a link.
  void SetUp() override { env.set("TMPDIR", tmp.path().string()).unset("TAMVO_SIGNIN_DIR"); }

  // A lock file left by some other holder, last written `age` ago (negative:
  // in the future).
  void plant_lock(std::chrono::milliseconds age) {
    std::filesystem::create_directories(dir);
    // The unnamed stream closes at the end of this statement, so no later write can disturb the
    // times set below.
    std::ofstream(lock_file) << "999\n";
    // A negative age is subtracted too: -60s gives a time one minute ahead of now.
    const std::int64_t at = os::system_time_ns() - std::chrono::nanoseconds(age).count();
    // Splits nanoseconds into whole seconds and the rest, for both access and modification time:
    // 1700000000500000000 becomes 1700000000 s and 500000000 ns.
    const timespec times[2] = {{at / 1'000'000'000, at % 1'000'000'000},
                               {at / 1'000'000'000, at % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lock_file.c_str(), times, 0), 0);
  }
  std::string content() {
    std::ifstream in(lock_file);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
};

TEST_F(DeviceLockTest, HoldsPidFileUntilReleased) {
  auto lock = acquire_device_lock(dir, 0ms);  // a wait of 0 still takes a free lock
  ASSERT_TRUE(lock);
  EXPECT_EQ(content(), std::to_string(::getpid()) + "\n");
  struct stat st{};
  ASSERT_EQ(::stat(lock_file.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions, here read and write for the
  // owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  release_device_lock(*lock);
  EXPECT_FALSE(std::filesystem::exists(lock_file));
  EXPECT_FALSE(lock->armed());
  // A new file at the same path stands for the next holder; a release that went by path alone
  // would delete it.
  std::ofstream(lock_file) << "someone else\n";
  release_device_lock(*lock);  // a second release does nothing
  EXPECT_TRUE(std::filesystem::exists(lock_file));
}

TEST_F(DeviceLockTest, EndingTheGuardReleases) {
  { ASSERT_TRUE(acquire_device_lock(dir, 0ms)); }
  // The guard was a temporary within the block, so it has ended by now without an explicit
  // release.
  EXPECT_FALSE(std::filesystem::exists(lock_file));
}

TEST_F(DeviceLockTest, FreshLockTimesOutAndStays) {
  // Ten seconds is well below the stale limit, so the file must be respected.
  plant_lock(10s);
  const auto start = os::MonotonicClock::now();
  auto lock = acquire_device_lock(dir, 300ms);
  const auto waited = os::MonotonicClock::now() - start;
  ASSERT_FALSE(lock);
  EXPECT_TRUE(std::holds_alternative<LockTimedOut>(lock.error()));
  // The whole wait must be used up; the upper bound is loose so that a slow machine does not fail
  // the test.
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 3s);
  EXPECT_EQ(content(), "999\n");
}

TEST_F(DeviceLockTest, StaleOnlyStrictlyAfterTwentySeconds) {
  // A stale file is taken over even with a wait of 0, and its content becomes this process's id.
  plant_lock(21s);
  auto lock = acquire_device_lock(dir, 0ms);
  ASSERT_TRUE(lock);
  EXPECT_EQ(content(), std::to_string(::getpid()) + "\n");
  release_device_lock(*lock);

  // Half a second below the limit leaves time for the attempt to run before the file turns twenty
  // seconds old.
  plant_lock(19500ms);
  EXPECT_FALSE(acquire_device_lock(dir, 0ms));
  plant_lock(-60s);  // written "in the future": never stale
  EXPECT_FALSE(acquire_device_lock(dir, 0ms));
}

TEST_F(DeviceLockTest, OtherFailuresAreIoAtOnce) {
  // A plain file at the folder's path makes the folder impossible to create. Waiting cannot cure
  // that, so the error must come well before the 3 s wait is over.
  std::ofstream(dir) << "a file where the folder should be";
  const auto start = os::MonotonicClock::now();
  auto lock = acquire_device_lock(dir, 3s);
  ASSERT_FALSE(lock);
  EXPECT_TRUE(std::holds_alternative<LockIo>(lock.error()));
  EXPECT_LT(os::MonotonicClock::now() - start, 1s);
}

TEST_F(DeviceLockTest, APlantedLinkInTheTemporaryFolderIsIo) {
  std::filesystem::create_directories(tmp / "elsewhere");
  // The link leads to a folder that exists and could be used, so the failure comes from the link
  // itself, and nothing may be created behind it.
  std::filesystem::create_symlink(tmp / "elsewhere", dir);
  auto lock = acquire_device_lock(dir, 0ms);
  ASSERT_FALSE(lock);
  EXPECT_TRUE(std::holds_alternative<LockIo>(lock.error()));
  EXPECT_FALSE(std::filesystem::exists(tmp / "elsewhere/device.lock"));
}

TEST_F(DeviceLockTest, ALockFileThatIsALinkIsNeverFollowed) {
  std::filesystem::create_directories(dir);
  // The link's target does not exist, so an open that followed the link while creating would leave
  // a victim file behind. The kind of error is left open here.
  std::filesystem::create_symlink(tmp / "victim", lock_file);
  auto lock = acquire_device_lock(dir, 100ms);
  EXPECT_FALSE(lock);
  EXPECT_FALSE(std::filesystem::exists(tmp / "victim"));
}

}  // namespace
}  // namespace tq::signin
