// Two instances of the program on one data folder (a second start of the
// program uses the same per-user store): each keeps its cookies, and a
// later instance sees the cookies of both.
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include "harness.h"

namespace tq::shell::testing {
namespace {

struct Probe {
  pid_t pid = 0;
  int out = -1;
};

Probe start_probe(const std::vector<std::string>& args) {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> argv;
  std::string program = TQ_SHELL_STORE_PROBE;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  Probe probe;
  EXPECT_EQ(posix_spawn(&probe.pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  probe.out = pipe_fds[0];
  return probe;
}

// The probe's printed line, then its exit status.
std::pair<std::string, int> finish(Probe probe) {
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(probe.out, buffer, sizeof buffer)) > 0) text.append(buffer, n);
  close(probe.out);
  int status = 0;
  waitpid(probe.pid, &status, 0);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(SharedStoreTest, TwoInstancesKeepAndShareCookies) {
  PageServer server;
  server.page("/top", "<!doctype html><title>top</title>");
  tq::testing::TempFolder data;
  std::string pem_path = (data / "leaf.pem").string();
  { std::ofstream(pem_path) << server.leaf_pem(); }
  std::string url = server.url("app.localhost", "/top");
  auto args = [&](const char* name, const char* hold) {
    return std::vector<std::string>{url, data.path().string(), pem_path, "app.localhost", name,
                                    hold};
  };

  Probe first = start_probe(args("first", "6000"));
  std::this_thread::sleep_for(3s);  // the first has set its cookie and still runs
  auto [second_saw, second_status] = finish(start_probe(args("second", "0")));
  auto [first_saw, first_status] = finish(first);
  auto [third_saw, third_status] = finish(start_probe(args("third", "0")));

  EXPECT_EQ(first_status, 0);
  EXPECT_EQ(second_status, 0);
  EXPECT_EQ(third_status, 0);
  EXPECT_EQ(first_saw, "first=1");
  // Printed for the record: what an instance sees while another one runs.
  std::printf("second instance, while the first runs, saw: %s\n", second_saw.c_str());
  EXPECT_NE(second_saw.find("second=1"), std::string::npos);
  EXPECT_NE(third_saw.find("first=1"), std::string::npos) << third_saw;
  EXPECT_NE(third_saw.find("second=1"), std::string::npos) << third_saw;
}

}  // namespace
}  // namespace tq::shell::testing
