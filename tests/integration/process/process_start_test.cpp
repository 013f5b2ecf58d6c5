// Starting real programs: waited and detached, streams inherited or
// discarded, exec failures reported, nothing of ours leaking into the child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/os/process.h"
#include "tests/support/temp_folder.h"

namespace tq::os {
namespace {

using tq::testing::TempFolder;

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Polls for a file that a detached program writes.
std::string wait_for_file(const std::filesystem::path& path) {
  // At most 500 x 10 ms, about 5 s. The ".done" file is awaited, not the output itself, because
  // the shell creates the output before anything is written to it.
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::exists(path.string() + ".done")) return read_file(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "(never written)";
}

// With sh -c, the first argument added after the script becomes $0 and the later ones $1 onwards.
// The tests use $0 for the output path.
ProcessSpec shell_script(const std::string& script) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", script};
  return spec;
}

TEST(RunAndWait, ReportsHowTheProgramEnded) {
  auto ok = run_and_wait(shell_script("exit 0"));
  ASSERT_TRUE(ok.has_value());
  EXPECT_TRUE(ok->success());
  auto failed = run_and_wait(shell_script("exit 13"));
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->code, 13);
  EXPECT_FALSE(failed->success());
  // $$ is the shell's own process id, so the shell itself dies by the signal and there is no exit
  // code to report.
  auto killed = run_and_wait(shell_script("kill -TERM $$"));
  ASSERT_TRUE(killed.has_value());
  EXPECT_FALSE(killed->exited);
  EXPECT_EQ(killed->signal, SIGTERM);
}

TEST(RunAndWait, ArgumentsArriveUnsplitAndUninterpreted) {
  TempFolder temp;
  const auto out = temp / "args";
  // printf repeats its format for each argument, so every one ends in "|" and the empty one shows
  // as "||". The output path is $0 and thus not part of "$@".
  ProcessSpec spec = shell_script(R"(printf '%s|' "$@" > "$0")");
  spec.args.push_back(out.native());
  spec.args.insert(spec.args.end(), {"a b", "$HOME", "*", "", "; rm -rf /"});
  ASSERT_TRUE(run_and_wait(spec).has_value());
  EXPECT_EQ(read_file(out), "a b|$HOME|*||; rm -rf /|");
}

TEST(RunAndWait, NamesAreFoundOnPathAndFailuresReported) {
  ProcessSpec by_name;
  by_name.program = "true";
  EXPECT_TRUE(run_and_wait(by_name).value().success());

  ProcessSpec missing;
  missing.program = "tq-no-such-program";
  EXPECT_EQ(run_and_wait(missing).error().code, ENOENT);
  EXPECT_EQ(run_and_wait(missing).error().message, "No such file or directory");

  TempFolder temp;
  // A file created this way has no execute permission, so it is found but cannot be run.
  std::ofstream(temp / "plain") << "#!/bin/sh\n";
  ProcessSpec not_executable;
  not_executable.program = temp / "plain";
  EXPECT_EQ(run_and_wait(not_executable).error().code, EACCES);
}

TEST(ProcessStart, ArgumentHoldingNulIsRefused) {
  ProcessSpec spec = shell_script("exit 0");
  spec.args.push_back(std::string("a\0b", 3));
  EXPECT_EQ(run_and_wait(spec).error().code, EINVAL);
  EXPECT_EQ(start_detached(spec).error().code, EINVAL);
  ProcessSpec program;
  // The length 11 is 9 for "/bin/true", one for the NUL and one for "x". Cut at the NUL, the path
  // would name a real program and run, so the refusal must come from a check of the whole string.
  program.program = std::string("/bin/true\0x", 11);
  EXPECT_EQ(run_and_wait(program).error().code, EINVAL);
}

TEST(ProcessStart, StreamsAreInheritedOrDiscarded) {
  TempFolder temp;
  const auto out = temp / "fds";
  // Our own standard streams, to compare with the child's.
  const auto ours = [](int fd) {
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)).native();
  };
  // The links are read through $$ because readlink's own output is the pipe of the command
  // substitution. The result is kept in x first, and only echo is redirected to the file.
  const std::string script =
      "x=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); echo \"$x\" > \"$0\"; touch "
      "\"$0.done\"";
  for (bool detached : {false, true}) {
    // A marker left by the first pass would end the second wait at once, with the old output.
    std::filesystem::remove(out.string() + ".done");
    ProcessSpec spec = shell_script(script);
    spec.args = {"-c", script, out.native()};
    spec.output = Stream::Discard;
    spec.error = Stream::Discard;
    if (detached) {
      ASSERT_TRUE(start_detached(spec).has_value());
    } else {
      ASSERT_TRUE(run_and_wait(spec).has_value());
    }
    // Input is left at its default and must match ours, while the two discarded streams point to
    // /dev/null.
    EXPECT_EQ(wait_for_file(out), ours(0) + "\n/dev/null\n/dev/null\n") << detached;
  }
}

TEST(ProcessStart, ChildGetsNoDescriptorBeyondTheStandardThree) {
  TempFolder temp;
  const int leaky = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  // If one of our standard streams were closed, open() would reuse its number and the test would
  // prove nothing.
  ASSERT_GE(leaky, 3);
  const auto out = temp / "open";
  const std::string script = "ls /proc/self/fd > \"$0\"; touch \"$0.done\"";
  ProcessSpec spec = shell_script(script);
  spec.args.push_back(out.native());
  ASSERT_TRUE(run_and_wait(spec).has_value());
  const std::string waited = read_file(out);
  // Both files must go before the detached run, or its wait would return the listing of the waited
  // one.
  std::filesystem::remove(out);
  std::filesystem::remove(out.string() + ".done");
  ASSERT_TRUE(start_detached(spec).has_value());
  const std::string detached = wait_for_file(out);
  ::close(leaky);
  // ls itself holds one more: the folder it reads.
  for (const auto& listing : {waited, detached}) {
    EXPECT_EQ(listing, "0\n1\n2\n3\n") << listing;
  }
}

TEST(StartDetached, LeavesNoChildOfOursAndReportsExecFailure) {
  TempFolder temp;
  const auto out = temp / "parent";
  // The sleep keeps the program running during the waitpid check below, so that check is made
  // while it is still alive.
  const std::string script = "sleep 0.2; echo $PPID > \"$0\"; touch \"$0.done\"";
  ProcessSpec spec = shell_script(script);
  spec.args.push_back(out.native());
  ASSERT_TRUE(start_detached(spec).has_value());
  // Already re-parented: we have no child to wait for, now or later.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  const std::string parent = wait_for_file(out);
  EXPECT_NE(parent, std::to_string(::getpid()) + "\n");
  EXPECT_NE(parent, "(never written)");

  std::ofstream(temp / "plain") << "#!/bin/sh\n";
  ProcessSpec not_executable;
  not_executable.program = temp / "plain";
  // Although nobody waits for the program, a failed exec must still come back from this call as an
  // error.
  auto failed = start_detached(not_executable);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message, "Permission denied");
  ProcessSpec missing;
  missing.program = temp / "missing";
  EXPECT_EQ(start_detached(missing).error().code, ENOENT);
}

}  // namespace
}  // namespace tq::os
