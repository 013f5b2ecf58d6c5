// A signed Debian package streamed through the update commands of a headless
// application, checked by the real debsig-verify against a test policy, and
// handed to a recording `xdg-open` first on PATH; the application then ends
// with code 0 after the exit delay. Packages that are not trusted are refused
// and the application runs on.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "src/update/update_trust.h"
#include "tests/integration/trust/debsig_fixture.h"
#include "tests/unit/update/update_app.h"

namespace tq::update {
namespace {

using testing::text_of;

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Going through unsigned char keeps bytes from 0x80 up from sign-extending over the higher
    // bits. "Man" gives 0x4D616E, which the four 6-bit shifts turn into "TWFu".
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  // One or two bytes are left over: "M" becomes "TQ==" and "Ma" becomes "TWE=". Empty input skips
  // both parts and gives an empty string.
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

class UpdateInstall : public ::testing::Test {
 protected:
  UpdateInstall() {
    std::filesystem::create_directory(bin_.path() / "bin");
    const auto fake = bin_.path() / "bin" / "xdg-open";
    // The script writes its arguments one per line to a .part file and then renames it, so
    // record() never names a half-written file. The temporary stream closes at the end of this
    // statement, before the script can be run.
    std::ofstream(fake) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record().native()
                        << ".part' && mv '" << record().native() << ".part' '" << record().native()
                        << "'\n";
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    // The system folders stay on PATH because the script itself needs mv.
    path_.set("PATH", (bin_.path() / "bin").native() + ":/usr/bin:/bin");
  }

  std::filesystem::path record() const { return bin_.path() / "xdg-open.args"; }

  shell::SetupStep trusting_test_key() const {
    // The settings are captured by value, so the step does not refer back to the fixture.
    return [settings = debsig_.settings()](shell::Shell& shell) -> shell::Status {
      (void)shell.manage(std::make_shared<UpdateTrust>(UpdateTrust{settings}));
      return {};
    };
  }

  // Begins with the package's size and sends it in pieces; every reply is
  // the count so far.
  static void stream(testing::UpdateApp& app, const std::filesystem::path& package) {
    const std::string bytes = trust::testing::DebsigFixture::read(package);
    const auto begun = app.call(
        "tamvo_update_begin",
        json::dump_compact({{"filename", "tessolin_2.0_amd64.deb"}, {"total", bytes.size()}}));
    ASSERT_TRUE(begun.ok) << begun.json;
    // A multiple of 3, so only the last piece can carry "=" padding. A 7000-byte package goes out
    // in three pieces, answered with 3000, 6000 and 7000.
    constexpr std::size_t kPiece = 3000;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
      const auto piece = std::string_view(bytes).substr(at, kPiece);
      const auto sent =
          app.call("tamvo_update_chunk", json::dump_compact({{"data", base64(piece)}}));
      ASSERT_EQ(sent.json, std::to_string(at + piece.size()));
    }
  }

  trust::testing::DebsigFixture debsig_;
  tq::testing::TempFolder bin_;
  tq::testing::ScopedEnv path_;
};

TEST_F(UpdateInstall, SignedPackageGoesToXdgOpenAndTheAppEndsWithZero) {
  testing::UpdateApp app(trusting_test_key());
  ASSERT_TRUE(
      app.call("plugin:event|listen", R"({"event":"tamvo://update-progress","handler":1})").ok);
  stream(app, debsig_.signed_deb());
  const auto size = std::filesystem::file_size(debsig_.signed_deb());
  const auto events = app.page_events();
  ASSERT_FALSE(events.empty());
  // Doubled braces are literal ones in fmt, and {0} fills both counts, as a finished download has
  // received its total. Searching for a substring leaves the rest of the event open.
  EXPECT_NE(events.back().find(
                fmt::format(R"("payload":{{"received":{0},"total":{0},"percent":100}})", size)),
            std::string::npos)
      << events.back();

  const auto installed = app.call("tamvo_update_install");
  // The clock starts once the reply is in, so the lower bound shows that the answer arrives well
  // before the application ends.
  const auto replied_at = std::chrono::steady_clock::now();
  ASSERT_TRUE(installed.ok) << installed.json;
  const auto package = app.folder() / "tessolin_2.0_amd64.deb";
  EXPECT_EQ(text_of(installed), package.native());

  const auto ended = app.app().finish();
  const auto waited = std::chrono::steady_clock::now() - replied_at;
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(*ended, 0);
  EXPECT_GE(waited, std::chrono::milliseconds(850));
  EXPECT_LT(waited, std::chrono::seconds(10));
  // The fake has long finished by now.
  EXPECT_EQ(trust::testing::DebsigFixture::read(record()), package.native() + "\n");
}

TEST_F(UpdateInstall, PackagesNotSignedByTheTrustedKeyAreRefused) {
  testing::UpdateApp app(trusting_test_key());
  // One application takes all three packages under the same file name, so each begin has to start
  // afresh after a refusal. The size check shows that the refused file stays in the folder,
  // complete.
  for (const auto& package : {debsig_.unsigned_deb(), debsig_.other_deb(), debsig_.changed_deb()}) {
    SCOPED_TRACE(package.filename().native());
    stream(app, package);
    const auto refused = app.call("tamvo_update_install");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(text_of(refused), kNotTrusted);
    EXPECT_EQ(std::filesystem::file_size(app.folder() / "tessolin_2.0_amd64.deb"),
              std::filesystem::file_size(package));
  }
  // Longer than the 850 ms floor of the accepted case, which gives a wrongly scheduled exit time
  // to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  // Still running: a call is answered, and nothing was started.
  EXPECT_EQ(text_of(app.call("tamvo_update_chunk", R"({"data":"-"})")), "bad base64");
  EXPECT_FALSE(std::filesystem::exists(record()));
}

TEST_F(UpdateInstall, WithoutTheTestPolicyTheSystemDoesNotTrustTheTestKey) {
  // No setup step is passed, so the same package that installs in the first test is refused here.
  testing::UpdateApp app;
  stream(app, debsig_.signed_deb());
  EXPECT_EQ(text_of(app.call("tamvo_update_install")), kNotTrusted);
}

}  // namespace
}  // namespace tq::update
