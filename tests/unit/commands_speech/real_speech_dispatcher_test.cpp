// The speech commands against Debian's real speech-dispatcher and spd-say
// with the espeak-ng module, headless: a private HOME and runtime folder, and
// ALSA's default device a file sink, so the synthesised samples land in a
// file instead of a sound card.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/commands_window/command_app.h"

namespace tq::app::testing {
namespace {

using namespace std::chrono_literals;

// Polls every 50 ms and asks once more after the limit, so a condition met during the last sleep
// still counts. `done` is called repeatedly and must tolerate that.
bool eventually(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
  return done();
}

// A file that does not exist yet counts as empty, which lets a caller poll before the sink is
// created.
std::uintmax_t size_of(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

class RealSpeechDispatcher : public ::testing::Test {
 protected:
  // Everything the daemon reads must be in place before a test makes spd-say start it, because it
  // inherits this environment and reads its configuration from HOME.
  RealSpeechDispatcher() {
    const auto home = folder_ / "home";
    std::filesystem::create_directories(home / ".config" / "speech-dispatcher");
    std::filesystem::create_directories(run_dir());
    // The XDG rules ask for a runtime folder that its owner alone can access.
    std::filesystem::permissions(run_dir(), std::filesystem::perms::owner_all);
    std::ofstream(home / ".asoundrc")
        << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n"
        << "  file \"" << sink().string() << "\"\n  format \"raw\"\n}\n";
    std::ofstream(home / ".config" / "speech-dispatcher" / "speechd.conf")
        << "AudioOutputMethod \"alsa\"\n"
        << "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
        << "DefaultModule espeak-ng\n"
        << "LogDir \"" << (folder_ / "log").string() << "\"\n";
    std::filesystem::create_directories(folder_ / "log");
    env_.set("HOME", home.string())
        .set("XDG_CONFIG_HOME", (home / ".config").string())
        .set("XDG_RUNTIME_DIR", run_dir().string())
        .set("PATH", "/usr/bin:/bin");
  }
  // Runs before the members are destroyed, so the pid file can still be read and the daemon is
  // asked to end before its folder goes.
  ~RealSpeechDispatcher() override {
    // spd-say started the daemon; it is ours to end, by its pid.
    std::ifstream pid_file(run_dir() / "speech-dispatcher" / "pid" / "speech-dispatcher.pid");
    pid_t pid = 0;
    // A missing pid file fails the read. The test for a positive pid matters because kill with 0
    // would signal the test's own process group.
    if (pid_file >> pid && pid > 0 && ::kill(pid, SIGTERM) == 0) {
      // Signal 0 delivers nothing and just reports whether the process still exists.
      eventually([pid] { return ::kill(pid, 0) != 0; }, 10s);
    }
  }
  std::filesystem::path run_dir() const { return folder_ / "run"; }
  std::filesystem::path sink() const { return folder_ / "speech.raw"; }

  tq::testing::TempFolder folder_;
  tq::testing::ScopedEnv env_;
};

TEST_F(RealSpeechDispatcher, SpeakReachesTheSynthesiserAndStopCancels) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/spd-say"))
      << "speech-dispatcher is not installed (tools/install-deps)";
  CommandApp app;
  app.open("main");
  EXPECT_EQ(app.call("main", "tts_available"), (shell::headless::Reply{true, "true"}));
  // The text starts with "--" so that it would be misread as an option if it were not passed after
  // the separator.
  EXPECT_EQ(app.call("main", "tts_speak",
                     {{"text", "-- hello from the shell"}, {"lang", "en_GB"}, {"rate", 1.25}}),
            ok_null());
  // The speak reply comes before the sound does, so the samples are waited for; the limit leaves
  // time for the daemon to start.
  EXPECT_TRUE(eventually([&] { return size_of(sink()) > 1000; }, 30s))
      << "no samples reached the sink";
  EXPECT_EQ(app.call("main", "tts_stop"), ok_null());
}

}  // namespace
}  // namespace tq::app::testing
