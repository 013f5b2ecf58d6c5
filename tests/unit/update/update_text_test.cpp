// The pure text rules of the update commands: name cleaning, the lenient
// base64 decoder, the percent rule and the progress payload, path text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "src/update/installer_name.h"
#include "src/update/lenient_base64.h"
#include "src/update/path_text.h"
#include "src/update/update_progress.h"

namespace tq::update {
namespace {

// Both separators split the path and the last part is kept; then blanks, round brackets and dots
// at either end go, with letter case left alone. "C:\Downloads/My Setup (2).EXE" is cut to "My
// Setup (2).EXE" and cleaned to "MySetup2.EXE".
TEST(InstallerName, CleansToAPlainFileName) {
  struct Case {
    std::string filename;
    std::string cleaned;
  };
  const Case cases[] = {
      {R"(C:\Downloads/My Setup (2).EXE)", "MySetup2.EXE"},
      {"...setup.msi...", "setup.msi"},
      {"/home/u/Tessolin-1.2_x64.AppImage", "Tessolin-1.2_x64.AppImage"},
      {"a\\b\\..tessolin.deb", "tessolin.deb"},
      {"t\xC3\xA9ss\xD9\x85olin.deb", "tssolin.deb"},  // non-ASCII letters are dropped
      {"../../etc/passwd.deb", "passwd.deb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clean_installer_name(c.filename), c.cleaned) << c.filename;
  }
}

TEST(InstallerName, RefusesEmptyAndOverlongNames) {
  const std::string at_limit = std::string(124, 'a') + ".exe";
  ASSERT_EQ(at_limit.size(), 128u);
  EXPECT_EQ(clean_installer_name(at_limit), at_limit);
  // Dropped characters do not count toward the limit.
  EXPECT_EQ(clean_installer_name("  " + at_limit + " "), at_limit);
  // The first five leave nothing after cleaning; the last is 129 characters long, one over the
  // limit.
  for (const std::string& bad :
       std::vector<std::string>{"dir/", "", "...", "C:\\", "(  )", "a" + at_limit}) {
    EXPECT_EQ(clean_installer_name(bad), std::unexpected(std::string(kBadInstallerName))) << bad;
  }
}

TEST(InstallerName, KindIgnoresAsciiCase) {
  EXPECT_EQ(installer_kind("MySetup2.EXE"), InstallerKind::Exe);
  EXPECT_EQ(installer_kind("setup.Msi"), InstallerKind::Msi);
  EXPECT_EQ(installer_kind("T.APPIMAGE"), InstallerKind::AppImage);
  EXPECT_EQ(installer_kind("t.deb"), InstallerKind::Deb);
  for (const char* other : {"setup.zip", "deb", "setup.exe.zip", "setupexe", "x.debs"}) {
    EXPECT_EQ(installer_kind(other), std::nullopt) << other;
  }
}

TEST(LenientBase64, DecodesTheForgivingForms) {
  struct Case {
    std::string text;
    // nullopt means refused, while an empty string is a successful decode of no bytes, as for "Q",
    // whose 6 bits do not fill a byte.
    std::optional<std::string> bytes;
  };
  // "=" ends the input, so "QUI=garbage!" decodes just "QUI": 18 bits, two whole bytes, "AB".
  // Space, tab, CR and LF are skipped, but a vertical tab, the URL-safe "-" and "_" and non-ASCII
  // bytes refuse the text.
  const Case cases[] = {
      {"QUJD", "ABC"},
      {"QUI=garbage!", "AB"},
      {"QQ", "A"},
      {"Q", ""},
      {"", ""},
      {"QU JD", "ABC"},
      {" Q\tU\r\nJ D \n", "ABC"},
      {"QUJDRA", "ABCD"},
      {"=QUJD", ""},
      {"QU-D", std::nullopt},
      {"QU_D", std::nullopt},
      {"QUJD\xC3\xA9", std::nullopt},
      {"QUJD\v", std::nullopt},
      {std::string("QU\0D", 4), std::nullopt},
      {"//79", "\xFF\xFE\xFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_lenient_base64(c.text), c.bytes) << c.text;
  }
}

std::string encode_base64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = 0;
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    for (std::size_t k = 0; k < 3; ++k) {
      // Bytes past the end count as zero, so the group is 24 bits wide even in a short last round.
      group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // n bytes fill n + 1 letters and "=" pads the rest: the single byte "A" (0x41) gives the
      // group 0x410000 and the text "QQ==".
      text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return text;
}

TEST(LenientBase64, BlanksAnywhereNeverChangeTheBytes) {
  // Blanks knock the decoder off its four-character stride at every offset.
  std::mt19937 random(7);
  for (std::size_t size : {1u, 2u, 3u, 47u, 1000u}) {
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    std::string text = encode_base64(bytes);
    // Going from the end to the front keeps an insertion from moving the positions still to come.
    for (std::size_t at = text.size(); at > 0; at -= 1 + random() % 7) {
      text.insert(at - 1, 1, " \t\r\n"[random() % 4]);
      // A step can be as long as 7, and the unsigned position would wrap past zero instead of
      // ending the loop.
      if (at <= 7) break;
    }
    EXPECT_EQ(decode_lenient_base64(text), bytes) << size;
  }
}

TEST(UpdateProgress, PercentRule) {
  struct Case {
    std::uint64_t received, total;
    std::int32_t percent;
  };
  // A zero total gives -1, and more received than expected is held at 100. 2 of 3 is 66.7 and
  // gives 67. The UINT64_MAX cases catch arithmetic that multiplies by 100 in 64 bits and
  // overflows.
  const Case cases[] = {
      {0, 0, -1},           {5, 0, -1},         {2, 3, 67},
      {1, 3, 33},           {1, 200, 1},        {1, 8, 13},  // 12.5 rounds away from zero
      {0, 10, 0},           {10, 10, 100},      {11, 10, 100},
      {UINT64_MAX, 1, 100}, {1, UINT64_MAX, 0}, {199, 200, 100},  // 99.5 rounds up
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progress_percent(c.received, c.total), c.percent) << c.received << "/" << c.total;
  }
}

TEST(UpdateProgress, CompactJsonInKeyOrder) {
  EXPECT_EQ(progress_json({2, 3, 67}), R"({"received":2,"total":3,"percent":67})");
  EXPECT_EQ(progress_json({UINT64_MAX, 0, -1}),
            R"({"received":18446744073709551615,"total":0,"percent":-1})");
}

TEST(PathText, ReplacesEachIllFormedPart) {
  struct Case {
    std::string bytes, text;
  };
  // Each ill-formed part becomes one U+FFFD (EF BF BD). A0 cannot follow ED, so the surrogate's
  // three bytes are replaced one by one. The last literals are split because "\x82a" would be read
  // as one hex escape.
  const Case cases[] = {
      {"/tmp/tamvo-update/a.deb", "/tmp/tamvo-update/a.deb"},
      {"/tmp/\xD9\x85\xF0\x9F\x98\x80", "/tmp/\xD9\x85\xF0\x9F\x98\x80"},
      {"/t\xFFx", "/t\xEF\xBF\xBDx"},
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},                          // cut short: one part
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xE2\x82"
       "a",
       "\xEF\xBF\xBD"
       "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text);
}

}  // namespace
}  // namespace tq::update
