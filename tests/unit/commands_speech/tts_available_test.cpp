// tts_available probes once per process: each case runs in a fresh child
// process of its own (gtest's threadsafe death-test style re-runs the test
// binary for it), so the process-wide answer starts uncomputed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "tests/unit/commands_speech/fake_speech_programs.h"
#include "tests/unit/commands_window/command_app.h"

namespace tq::app::testing {
namespace {

const Argv kProbe = {"which", "spd-say"};

// Runs `scenario` in a fresh process; passes when it gives true.
#define EXPECT_IN_FRESH_PROCESS(scenario) \
  EXPECT_EXIT(std::_Exit((scenario)() ? 0 : 1), ::testing::ExitedWithCode(0), "")

bool report(bool ok, const std::string& what) {
  if (!ok) std::cerr << "failed: " << what << "\n";
  return ok;
}

class TtsAvailable : public ::testing::Test {
 protected:
  TtsAvailable() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(TtsAvailable, ProbesOnceAndKeepsTheAnswer) {
  EXPECT_IN_FRESH_PROCESS([] {
    FakeSpeechPrograms fakes;
    bool ok = true;
    {
      CommandApp app;
      app.open("main");
      for (int i = 0; i < 3; ++i) {
        ok &= report(app.call("main", "tts_available") == shell::headless::Reply{true, "true"},
                     "available");
      }
      ok &= report(fakes.starts() == std::vector<Argv>{kProbe}, "one probe");
      // Removing the program changes the answer only after a restart, while
      // speak and stop notice at once.
      fakes.remove_spd_say();
      ok &=
          report(app.call("main", "tts_available") == shell::headless::Reply{true, "true"}, "kept");
      ok &= report(app.call("main", "tts_speak", {{"text", "hi"}}) == rejected("no tts backend"),
                   "speak notices");
      ok &= report(fakes.starts() == std::vector<Argv>{kProbe, kProbe}, "probes");
    }
    return ok;
  });
}

TEST_F(TtsAvailable, FalseWithoutSpdSayAndProbesOnce) {
  EXPECT_IN_FRESH_PROCESS([] {
    FakeSpeechPrograms fakes;
    fakes.remove_spd_say();
    bool ok = true;
    {
      CommandApp app;
      app.open("main");
      for (int i = 0; i < 3; ++i) {
        ok &= report(app.call("main", "tts_available") == shell::headless::Reply{true, "false"},
                     "not available");
      }
    }
    return report(fakes.starts() == std::vector<Argv>{kProbe}, "one probe") && ok;
  });
}

TEST_F(TtsAvailable, FalseWhenWhichCannotRun) {
  EXPECT_IN_FRESH_PROCESS([] {
    FakeSpeechPrograms fakes;
    fakes.remove_which();
    CommandApp app;
    app.open("main");
    return report(app.call("main", "tts_available") == shell::headless::Reply{true, "false"},
                  "not available");
  });
}

}  // namespace
}  // namespace tq::app::testing
