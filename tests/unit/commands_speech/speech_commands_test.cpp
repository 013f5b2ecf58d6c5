// tts_speak and tts_stop through the page channel of the headless shell,
// with recording `which` and `spd-say` programs as the whole PATH.
#include <gtest/gtest.h>

#include "tests/unit/commands_speech/fake_speech_programs.h"
#include "tests/unit/commands_window/command_app.h"

namespace tq::app::testing {
namespace {

using json::Value;

// A start as the fake programs log it: the program's name without its folder, then its arguments.
const Argv kProbe = {"which", "spd-say"};
const Argv kCancel = {"spd-say", "-C"};

class SpeechCommands : public ::testing::Test {
 protected:
  SpeechCommands() { app.open("main"); }
  shell::headless::Reply speak(Value args) { return app.call("main", "tts_speak", args); }

  FakeSpeechPrograms fakes;  // before the app: PATH is set while no thread runs
  CommandApp app;
};

// The command line expected for a spoken text: options first, then "--", then the text as a single
// argument.
Argv speech(std::vector<std::string> options, std::string text) {
  Argv argv = {"spd-say"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("--");
  argv.push_back(std::move(text));
  return argv;
}

TEST_F(SpeechCommands, ArgumentsFollowRateAndLanguage) {
  struct Case {
    Value args;
    Argv speech;
  };
  // The expected rate is (rate - 1) * 100, held between -90 and 100: 0.5 gives -50, 3 would be 200
  // and becomes 100, 0 would be -100 and becomes -90. The language is cut at the first "-" or "_",
  // so "fa-IR" gives "fa" and "-x" gives "". A missing or null language leaves "-l" out, while an
  // empty one keeps it with an empty argument.
  const Case cases[] = {
      {{{"text", "hello"}}, speech({"-r", "0"}, "hello")},
      {{{"text", "hello"}, {"rate", Value()}, {"lang", Value()}}, speech({"-r", "0"}, "hello")},
      {{{"text", "hello"}, {"rate", 0}}, speech({"-r", "-90"}, "hello")},
      {{{"text", "hello"}, {"rate", -4.5}}, speech({"-r", "-90"}, "hello")},
      {{{"text", "hello"}, {"rate", 0.5}}, speech({"-r", "-50"}, "hello")},
      {{{"text", "hello"}, {"rate", 1.25}}, speech({"-r", "25"}, "hello")},
      {{{"text", "hello"}, {"rate", 1.005}}, speech({"-r", "0"}, "hello")},
      {{{"text", "hello"}, {"rate", 3}}, speech({"-r", "100"}, "hello")},
      {{{"text", "hello"}, {"rate", 1e300}}, speech({"-r", "100"}, "hello")},
      {{{"text", "سلام"}, {"lang", "fa-IR"}}, speech({"-r", "0", "-l", "fa"}, "سلام")},
      {{{"text", "hi"}, {"lang", "en_US"}}, speech({"-r", "0", "-l", "en"}, "hi")},
      {{{"text", "hi"}, {"lang", "de"}}, speech({"-r", "0", "-l", "de"}, "hi")},
      {{{"text", "hi"}, {"lang", ""}}, speech({"-r", "0", "-l", ""}, "hi")},
      {{{"text", "hi"}, {"lang", "-x"}}, speech({"-r", "0", "-l", ""}, "hi")},
      // Options-looking and quoted texts are one argument after "--".
      {{{"text", "-C --rate 50"}}, speech({"-r", "0"}, "-C --rate 50")},
      {{{"text", "it's \"quoted\"; $(rm -rf x) `y`"}},
       speech({"-r", "0"}, "it's \"quoted\"; $(rm -rf x) `y`")},
      // Trimming only decides whether anything is said.
      {{{"text", "  spaced  "}}, speech({"-r", "0"}, "  spaced  ")},
  };
  std::size_t expected_starts = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(json::dump_compact(c.args));
    EXPECT_EQ(speak(c.args), ok_null());
    // A spoken text costs three starts: the probe, a cancel of earlier speech, then the speech
    // itself. The log is not cleared between cases, so the expected count grows.
    expected_starts += 3;
    auto starts = fakes.starts_once(expected_starts);
    // Must stop the test on a mismatch, as the indexes below count back from this number.
    ASSERT_EQ(starts.size(), expected_starts);
    EXPECT_EQ(starts[expected_starts - 3], kProbe);
    EXPECT_EQ(starts[expected_starts - 2], kCancel);
    EXPECT_EQ(starts[expected_starts - 1], c.speech);
  }
}

// The limit counts characters, not bytes: 400 two-byte letters pass whole at 800 bytes.
TEST_F(SpeechCommands, TextIsCutTo400Characters) {
  std::string latin(401, 'a');
  latin[399] = 'y';
  latin[400] = 'z';
  std::string persian;
  for (int i = 0; i < 400; ++i) persian += "ش";           // two bytes each
  // The emoji is character 400 and stays entire, making 403 bytes, and the letter after it is
  // dropped. A cut by bytes would split it.
  std::string mixed = std::string(399, 'b') + "😀" + "ک";  // four bytes at the limit
  const std::pair<std::string, std::string> cases[] = {
      {latin, latin.substr(0, 400)},
      {persian, persian},
      {mixed, std::string(399, 'b') + "😀"},
  };
  std::size_t expected_starts = 0;
  for (const auto& [text, spoken] : cases) {
    EXPECT_EQ(speak({{"text", text}}), ok_null());
    expected_starts += 3;
    const auto starts = fakes.starts_once(expected_starts);
    ASSERT_EQ(starts.size(), expected_starts);
    EXPECT_EQ(starts.back(), speech({"-r", "0"}, spoken));
  }
}

TEST_F(SpeechCommands, BlankTextRunsOnlyTheProbe) {
  // Blank within the first 400 characters counts, whatever follows.
  const std::string late_word = std::string(400, ' ') + "word";
  // The last text holds a no-break space, an ideographic space and a line separator, so blank
  // covers Unicode white space and not just ASCII.
  for (const char* text : {"", "   ", "\t\n\r ", "\u00a0\u3000\u2028"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(speak({{"text", text}}), ok_null());
  }
  EXPECT_EQ(speak({{"text", late_word}}), ok_null());
  // Four texts and late_word make five probes. No cancel is logged, so a blank text leaves running
  // speech alone.
  EXPECT_EQ(fakes.starts(), std::vector<Argv>(5, kProbe));
}

TEST_F(SpeechCommands, WithoutBackendSpeakFailsAndStopDoesNothing) {
  fakes.remove_spd_say();
  EXPECT_EQ(speak({{"text", "hello"}}), rejected("no tts backend"));
  // The probe comes before the blank check, so even a text with nothing to say is refused when
  // there is no backend.
  EXPECT_EQ(speak({{"text", "   "}}), rejected("no tts backend"));
  EXPECT_EQ(app.call("main", "tts_stop"), ok_null());
  // Two speaks and one stop, each probing afresh and going no further.
  EXPECT_EQ(fakes.starts(), std::vector<Argv>(3, kProbe));
  fakes.remove_which();
  // A `which` that cannot be started counts the same as one that finds nothing.
  EXPECT_EQ(speak({{"text", "hello"}}), rejected("no tts backend"));
  EXPECT_EQ(app.call("main", "tts_stop"), ok_null());
}

TEST_F(SpeechCommands, StopCancelsWhenThereIsABackend) {
  EXPECT_EQ(app.call("main", "tts_stop"), ok_null());
  EXPECT_EQ(app.call("main", "tts_stop", {{"ignored", 1}}), ok_null());
  // Read without waiting: stop has to reply after its cancel has been logged, unlike speak, whose
  // speech may log later.
  EXPECT_EQ(fakes.starts(), (std::vector<Argv>{kProbe, kCancel, kProbe, kCancel}));
}

TEST_F(SpeechCommands, ArgumentErrorsRunNothing) {
  EXPECT_EQ(speak({{"text", "hi"}, {"rate", "fast"}}),
            rejected("invalid args `rate` for command `tts_speak`: invalid type: string "
                     "\"fast\", expected f64"));
  EXPECT_EQ(speak({{"text", "hi"}, {"rate", true}}).ok, false);
  EXPECT_EQ(speak({{"text", "hi"}, {"lang", 7}}).ok, false);
  EXPECT_EQ(speak({{"lang", "fa"}}),
            rejected("invalid args `text` for command `tts_speak`: command tts_speak missing "
                     "required key text"));
  EXPECT_EQ(app.page().call_bytes("main", kPanelPage, "tts_speak", "hello").get(),
            rejected("invalid args `text` for command `tts_speak`: command tts_speak expected a "
                     "value for key text but the IPC call used a bytes payload"));
  // Arguments are decoded before anything is started, so a bad call does not even probe.
  EXPECT_TRUE(fakes.starts().empty());
}

TEST_F(SpeechCommands, AStartThatFailsRepliesItsText) {
  // A text holding U+0000 cannot reach the program whole: the start is
  // refused rather than the text cut.
  EXPECT_EQ(speak({{"text", std::string("before\0after", 12)}}), rejected("Invalid argument"));
  // Without its execute bit the file fails the `-x` test in the fake `which`, so this is refused
  // at the probe.
  fakes.break_spd_say();
  EXPECT_EQ(speak({{"text", "hello"}}), rejected("no tts backend"));
  // `which` finds something of that name, but it cannot be run.
  std::filesystem::remove(fakes.bin() / "spd-say");
  // A directory passes `-x` because its search permission counts, so the probe succeeds and the
  // start itself is what fails.
  std::filesystem::create_directory(fakes.bin() / "spd-say");
  EXPECT_EQ(speak({{"text", "hello"}}), rejected("No such file or directory"));
  // The first speak probes and cancels before its speech is refused. The other two log a probe
  // alone: one stops there, and the other cannot start a directory.
  EXPECT_EQ(fakes.starts(), (std::vector<Argv>{kProbe, kCancel, kProbe, kProbe}));
}

}  // namespace
}  // namespace tq::app::testing
