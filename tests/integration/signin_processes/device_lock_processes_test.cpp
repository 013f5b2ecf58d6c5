// Several processes contending for the device lock, with and without stale
// lock files left behind by a crashed holder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shared-signin/src/signed_out_stamp.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace tq {
namespace {

namespace fs = std::filesystem;

std::string worker() {
  return std::string(std::getenv("TQ_BINARY_DIR")) +
         "/tests/integration/signin_processes/device_lock_worker";
}

struct Tally {
  int overlaps = 0;
  int timeouts = 0;
  std::vector<long long> stamps;
};

// Starts `processes` workers at once and adds up what they report.
Tally contend(const fs::path& dir, int processes, int rounds, int hold_us) {
  std::vector<testing::ProgramRun> runs(static_cast<std::size_t>(processes));
  std::vector<std::thread> threads;
  for (auto& run : runs) {
    threads.emplace_back([&run, &dir, rounds, hold_us] {
      run = testing::run_program(worker(), {dir.string(), std::to_string(rounds),
                                            std::to_string(hold_us)});
    });
  }
  for (auto& thread : threads) thread.join();
  Tally tally;
  for (const auto& run : runs) {
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::istringstream lines(run.out);
    std::string word;
    long long value = 0;
    while (lines >> word >> value) {
      if (word == "stamp") tally.stamps.push_back(value);
      if (word == "overlaps") tally.overlaps += static_cast<int>(value);
      if (word == "timeouts") tally.timeouts += static_cast<int>(value);
    }
  }
  return tally;
}

// A lock file as a holder that crashed long ago left it.
void plant_stale_lock(const fs::path& dir) {
  std::ofstream(dir / "device.lock") << "999999\n";
  const timespec times[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "device.lock").c_str(), times, 0), 0);
}

TEST(DeviceLockBetweenProcesses, HoldersNeverOverlapAndStampsOnlyGrow) {
  testing::TempFolder folder;
  const fs::path dir = folder / "signin";
  const Tally tally = contend(dir, 6, 40, 500);
  EXPECT_EQ(tally.overlaps, 0);
  EXPECT_EQ(tally.timeouts, 0);
  ASSERT_EQ(tally.stamps.size(), 6u * 40u);
  // Each stamp was written under the lock from the previous one: all distinct,
  // and the last one on disk is the largest.
  const std::set<long long> distinct(tally.stamps.begin(), tally.stamps.end());
  EXPECT_EQ(distinct.size(), tally.stamps.size());
  EXPECT_EQ(signin::read_signed_out_at(dir), *distinct.rbegin());
  EXPECT_FALSE(fs::exists(dir / "device.lock"));
}

TEST(DeviceLockBetweenProcesses, AStaleLockIsTakenOverByOneWaiterAtATime) {
  testing::TempFolder folder;
  const fs::path dir = folder / "signin";
  fs::create_directories(dir);
  for (int round = 0; round < 15; ++round) {
    plant_stale_lock(dir);
    const Tally tally = contend(dir, 6, 1, 20'000);
    EXPECT_EQ(tally.overlaps, 0) << "round " << round;
    EXPECT_EQ(tally.timeouts, 0) << "round " << round;
  }
  EXPECT_FALSE(fs::exists(dir / "device.lock"));
}

}  // namespace
}  // namespace tq
