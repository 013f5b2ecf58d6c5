/*
 * Checks the way from the output of `reg` to a boot language: the last token becomes a number, the
 * number becomes a language, and the full lookup runs the program for its candidates. The full
 * lookup meets a shell script named `reg`, found through PATH, that prints prepared output.
 * FakeReg also records the arguments of each run, which shows what was asked and in what order.
 * The other tests leave `reg` out, or let it write more than a pipe can hold.
 */
#include "src/main/boot_language.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace tq::app {
namespace {

TEST(LastTokenNumber, TakesTheLastTokenAsUnsignedDecimal) {
  struct Case {
    std::string output;
    std::optional<std::uint32_t> number;
  };
  // 4294967295 is the largest 32-bit value; one more must give no number rather than wrap to 0.
  // The "10\xff" literal is split because a hex escape takes every hex digit after it and would
  // swallow the 65.
  const Case cases[] = {
      {"\r\nHKEY_CURRENT_USER\\Software\\tamvo\\Tessolin\r\n    Installer Language    REG_SZ    "
       "1065\r\n\r\n",
       1065},
      {"1033", 1033},
      {"+1025\n", 1025},
      {"x\u3000 7\u2028", 7},   // Unicode white space around the token
      {"a\u00a042", 42},        // no-break space separates too
      {"0x429", std::nullopt},  // hexadecimal is no decimal
      {"-1", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},   // beyond 32 bits
      {"1065 REG_SZ", std::nullopt},  // only the last token counts
      {"10\xff"
       "65",
       std::nullopt},  // an invalid byte is U+FFFD inside the token
      {"\xff 1065", 1065},
      {"", std::nullopt},
      {" \t\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(last_token_number(c.output), c.number) << c.output;
  }
}

TEST(BootLanguage, ByThePrimaryLanguageId) {
  // The primary language is the low ten bits of the identifier. 1065 is 0x429, which leaves 0x29,
  // the same as the bare 0x0029. 1033 (0x409) and 2057 (0x809) both leave 0x09, so both are
  // English.
  EXPECT_EQ(boot_language_of(1065), "fa");
  EXPECT_EQ(boot_language_of(0x0029), "fa");
  EXPECT_EQ(boot_language_of(1033), "en");
  EXPECT_EQ(boot_language_of(2057), "en");
  EXPECT_EQ(boot_language_of(1025), "ar");
  EXPECT_EQ(boot_language_of(1031), "");
  EXPECT_EQ(boot_language_of(0), "");
}

// A `reg` that records its arguments and answers by key.
class FakeReg {
 public:
  // Each run appends its arguments, a bar after each, and then a newline, so one line of `calls`
  // is one run. The second argument is the key, and it selects the answer file. The backslashes in
  // the patterns are halved by C++ and again by the shell, so each pattern matches a single one.
  // The script ends with an error line and status 1, so the tests also show that neither spoils
  // the output.
  FakeReg() {
    const auto program = folder_ / "reg";
    std::ofstream(program) << "#!/bin/sh\n"
                              "printf '%s|' \"$@\" >> \""
                           << (folder_ / "calls").string()
                           << "\"\n"
                              "echo >> \""
                           << (folder_ / "calls").string()
                           << "\"\n"
                              "case \"$2\" in\n"
                              "  *\\\\acme\\\\*) cat \""
                           << (folder_ / "acme").string()
                           << "\" 2>/dev/null ;;\n"
                              "  *\\\\tamvo\\\\*) cat \""
                           << (folder_ / "tamvo").string()
                           << "\" 2>/dev/null ;;\n"
                              "esac\n"
                              "echo 'ERROR: noise' >&2\n"
                              "exit 1\n";
    // A file made by a stream is not executable, and `reg` could not be started without this.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // The folder comes first so that this `reg` is the one found; the system folders stay because
    // the script needs `cat`.
    env_.set("PATH", folder_.path().string() + ":/usr/bin:/bin");
  }
  // The script reads only the names "acme" and "tamvo". A candidate without an answer file prints
  // nothing.
  void answer(const std::string& candidate, const std::string& output) {
    std::ofstream(folder_ / candidate) << output;
  }
  std::string calls() const {
    std::ifstream in(folder_ / "calls");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  tq::testing::TempFolder folder_;
  tq::testing::ScopedEnv env_;
};

TEST(ReadBootLanguage, AsksRegForEachCandidateInOrder) {
  FakeReg reg;
  reg.answer("acme", "    Installer Language    REG_SZ    0x429\n");  // no number: next one
  reg.answer("tamvo", "    Installer Language    REG_SZ    1065\n");
  // The first candidate is the name passed in, the second the "tamvo" part of the identifier.
  EXPECT_EQ(read_boot_language("Tessolin", std::string("acme"), "io.tamvo.desktop.tessolin"), "fa");
  EXPECT_EQ(reg.calls(),
            "query|HKCU\\Software\\acme\\Tessolin|/v|Installer Language|\n"
            "query|HKCU\\Software\\tamvo\\Tessolin|/v|Installer Language|\n");
}

TEST(ReadBootLanguage, AnyNumberDecidesAtOnce) {
  FakeReg reg;
  reg.answer("acme", "1031\n");  // German: empty, and the second candidate is not asked
  reg.answer("tamvo", "1065\n");
  EXPECT_EQ(read_boot_language("Tessolin", std::string("acme"), "io.tamvo.desktop.tessolin"), "");
  EXPECT_EQ(reg.calls(), "query|HKCU\\Software\\acme\\Tessolin|/v|Installer Language|\n");
}

TEST(ReadBootLanguage, TheConfigurationHasOnlyTheIdentifiersCandidate) {
  FakeReg reg;
  reg.answer("tamvo", "1025");
  shell::Configuration config;
  config.identity.product_name = "Tessolin";
  config.identity.identifier = "io.tamvo.desktop.tessolin";
  EXPECT_EQ(read_boot_language(config), "ar");
  EXPECT_EQ(reg.calls(), "query|HKCU\\Software\\tamvo\\Tessolin|/v|Installer Language|\n");

  config.identity.identifier = "tessolin";  // no second part: nothing to ask
  EXPECT_EQ(read_boot_language(config), "");
}

TEST(ReadBootLanguage, WithoutRegTheLanguageIsEmpty) {
  tq::testing::TempFolder empty;
  tq::testing::ScopedEnv env;
  env.set("PATH", empty.path().string());
  // PATH holds one empty folder, so nothing can be started, which is reported as nullopt and not
  // as empty text.
  EXPECT_EQ(run_reg({"query"}), std::nullopt);
  EXPECT_EQ(read_boot_language("Tessolin", std::string("acme"), "io.tamvo.desktop.tessolin"), "");
}

// The script fills the error stream first. A reader that waited for the end of standard output
// before emptying the other pipe would hang, with the child blocked in its write. The 200000
// spaces are white space, so 1033 is still the last token.
TEST(ReadBootLanguage, ReadsALargeOutputWhileTheChildWritesBothStreams) {
  tq::testing::TempFolder folder;
  const auto program = folder / "reg";
  // More than a pipe holds on each stream before the number.
  std::ofstream(program) << "#!/bin/sh\nhead -c 200000 /dev/zero | tr '\\0' x >&2\n"
                            "head -c 200000 /dev/zero | tr '\\0' ' '\necho 1033\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  tq::testing::ScopedEnv env;
  env.set("PATH", folder.path().string() + ":/usr/bin:/bin");
  EXPECT_EQ(read_boot_language("Tessolin", std::nullopt, "io.tamvo.desktop.tessolin"), "en");
}

}  // namespace
}  // namespace tq::app
