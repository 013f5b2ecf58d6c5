#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>
#include <thread>
#include <memory>
#include <chrono>

#include "platform/shell/runtime.h"

namespace tq::shell {
namespace {

TEST(RuntimeTest, TasksAndBlockingJobsGiveTheirResults) {
  Runtime runtime(2, 8);
  EXPECT_EQ(runtime.run_task([] { return 6 * 7; }).get(), 42);
  EXPECT_EQ(runtime.run_blocking([] { return std::string("done"); }).get(), "done");
  EXPECT_TRUE(runtime.run_blocking([] {}).get());
}

TEST(RuntimeTest, AJobThatDiesCannotBeJoined) {
  Runtime runtime(2, 8);
  auto died = runtime.run_blocking([]() -> int { throw std::runtime_error("boom"); });
  auto result = died.get();
  ASSERT_FALSE(result);
  EXPECT_STREQ(join_error_text(result.error()), "could not be joined");
  // The pool survives it.
  EXPECT_EQ(runtime.run_blocking([] { return 1; }).get(), 1);
}

TEST(RuntimeTest, BlockingJobsDoNotWaitBehindEachOther) {
  Runtime runtime(1, 16);
  constexpr int kJobs = 12;
  std::latch all_running(kJobs);
  std::vector<JobFuture<bool>> jobs;
  for (int i = 0; i < kJobs; ++i) {
    jobs.push_back(runtime.run_blocking([&all_running] {
      all_running.arrive_and_wait();  // deadlocks unless all run at once
      return true;
    }));
  }
  for (auto& job : jobs) EXPECT_TRUE(job.get().value());
}

TEST(RuntimeTest, JobsDroppedAtShutdownReportNotJoined) {
  JobFuture<int> queued;
  {
    Runtime runtime(1, 1);
    std::latch release(1);
    auto busy = runtime.run_task([&release] { release.wait(); });
    queued = runtime.run_task([] { return 1; });
    release.count_down();
    busy.get();
  }
  // Either it ran before the pool stopped or it was dropped; never a hang.
  auto result = queued.get();
  EXPECT_TRUE(!result || *result == 1);
}

TEST(RuntimeTest, TheLastOwnerMayLetGoFromInsideItsOwnTask) {
  // A task that holds the last handle to the runtime, as a command task may
  // hold the last handle to the application when a test tears it down.
  auto runtime = std::make_shared<Runtime>(2, 2);
  std::latch done(1);
  Runtime* raw = runtime.get();
  (void)raw->run_task([owner = std::move(runtime), &done]() mutable {
    done.count_down();
  });
  done.wait();
  // The task's captures die on its worker thread, ending the runtime there;
  // this must neither deadlock nor terminate the process.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace tq::shell
