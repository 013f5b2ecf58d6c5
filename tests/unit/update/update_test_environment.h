// An UpdateEnvironment whose outside parts record what they were asked: a
// private temporary folder, a verifier with a fixed answer, a process
// starter that starts nothing, the events sent and the exit requests.
#pragma once

#include <sys/stat.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "src/update/update_actions.h"
#include "tests/support/temp_folder.h"

namespace tq::update::testing {

struct Recorder {
  std::mutex mutex;
  std::condition_variable changed;
  bool trusted = true;
  std::vector<std::filesystem::path> verified;
  std::vector<os::ProcessSpec> started;
  std::optional<os::StartError> start_error;
  std::vector<std::pair<std::string, std::string>> events;
  std::vector<int> exit_codes;

  bool wait_for_exit(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return !exit_codes.empty(); });
  }
};

class UpdateFixture {
 public:
  UpdateFixture() {
    env.temp_dir = [this] { return temp.path(); };
    env.is_trusted = [r = recorder](const std::filesystem::path& file) {
      std::lock_guard lock(r->mutex);
      r->verified.push_back(file);
      return r->trusted;
    };
    env.start_process =
        [r = recorder](const os::ProcessSpec& spec) -> std::expected<void, os::StartError> {
      std::lock_guard lock(r->mutex);
      if (r->start_error) return std::unexpected(*r->start_error);
      r->started.push_back(spec);
      return {};
    };
    env.emit_event = [r = recorder](std::string_view name, std::string_view payload) {
      std::lock_guard lock(r->mutex);
      r->events.emplace_back(name, payload);
    };
    env.exit.request_exit = [r = recorder](int code) {
      {
        std::lock_guard lock(r->mutex);
        r->exit_codes.push_back(code);
      }
      r->changed.notify_all();
      return true;
    };
    env.exit_delay = std::chrono::milliseconds(50);
  }

  std::filesystem::path folder() const { return temp.path() / "tamvo-update"; }

  static std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }

  tq::testing::TempFolder temp;
  // Shared with the hooks: the exit thread may outlive a test that fails.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  UpdateEnvironment env;
  UpdateSlot slot;
};

}  // namespace tq::update::testing
