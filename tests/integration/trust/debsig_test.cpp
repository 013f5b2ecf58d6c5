// The trust check with the real debsig-verify, and an update streamed and
// installed through it.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/trust/trust.h"
#include "src/update/update_actions.h"
#include "tests/integration/trust/debsig_fixture.h"

namespace tq::trust {
namespace {

// Runs the signature check on real packages, first directly and then as the trust callback of an
// update. Each test builds the whole fixture anew, with its own keys and folders. StreamedUpdate
// adds an environment whose callbacks record a process start or an exit request instead of
// carrying it out, then takes a package through begin, chunks and install in that order. The slot
// carries the download from one call to the next.
class DebsigTrust : public ::testing::Test, public testing::DebsigFixture {};

// Each refused package fails for its own reason: no signature, a key without a policy, a byte
// changed after signing, or no file.
TEST_F(DebsigTrust, OnlyAPackageSignedByThePolicysKeyIsTrusted) {
  EXPECT_TRUE(is_signed_by_trusted_party(signed_deb(), settings()));
  EXPECT_FALSE(is_signed_by_trusted_party(unsigned_deb(), settings()));
  EXPECT_FALSE(is_signed_by_trusted_party(other_deb(), settings()));
  EXPECT_FALSE(is_signed_by_trusted_party(changed_deb(), settings()));
  EXPECT_FALSE(is_signed_by_trusted_party(root() / "missing.deb", settings()));
}

// The same package passes with settings(), so its acceptance rests on the folders given there. The
// key is made anew for each test, so no policy installed on the machine names it.
TEST_F(DebsigTrust, SystemPoliciesDoNotKnowTheTestKey) {
  EXPECT_FALSE(is_signed_by_trusted_party(signed_deb()));
}

// A check that cannot run must count as a refusal, even for a correctly signed package.
TEST_F(DebsigTrust, MissingVerifierTrustsNothing) {
  TrustSettings without = settings();
  without.debsig_verify = root() / "no-debsig-verify";
  EXPECT_FALSE(is_signed_by_trusted_party(signed_deb(), without));
}

TEST_F(DebsigTrust, KindComesFromTheNameIgnoringCase) {
  for (const char* name : {"T.DEB", "t.Deb"}) {
    std::filesystem::copy_file(signed_deb(), root() / name);
    EXPECT_TRUE(is_signed_by_trusted_party(root() / name, settings())) << name;
  }
  // The same signed bytes under another kind's name: no system check exists.
  for (const char* name : {"t.AppImage", "t.exe", "t.msi", "t.deb.zip"}) {
    // "t.deb.zip" shows that the last extension decides, not a ".deb" somewhere in the name.
    std::filesystem::copy_file(signed_deb(), root() / name);
    EXPECT_FALSE(is_signed_by_trusted_party(root() / name, settings())) << name;
  }
}

TEST_F(DebsigTrust, RelativePathStartingWithADashIsNotAnOption) {
  std::filesystem::copy_file(signed_deb(), root() / "--help.deb");
  const auto previous = std::filesystem::current_path();
  // An absolute path would start with a slash, so the test has to work from inside the folder to
  // pass a name that starts with a dash.
  std::filesystem::current_path(root());
  const bool trusted = is_signed_by_trusted_party("--help.deb", settings());
  // The working folder belongs to the whole process, so it is put back before the result is
  // checked.
  std::filesystem::current_path(previous);
  EXPECT_TRUE(trusted);
}

// Packs three bytes into 24 bits and writes them as four characters, without "=" padding: "ABC"
// gives "QUJD" and a lone "A" gives "QQ". The cast to unsigned char keeps bytes above 127 from
// being sign-extended into the group.
std::string encode_base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0);
    }
    for (std::size_t k = 0; k <= n; ++k) text += kAlphabet[(group >> (18 - 6 * k)) & 63];
  }
  return text;
}

class StreamedUpdate : public DebsigTrust {
 protected:
  StreamedUpdate() {
    env.temp_dir = [this] { return root() / "tmp"; };
    env.is_trusted = [this](const std::filesystem::path& file) {
      return is_signed_by_trusted_party(file, settings());
    };
    env.start_process = [this](const os::ProcessSpec& spec) -> std::expected<void, os::StartError> {
      started.push_back(spec);
      return {};
    };
    env.exit.request_exit = [this](int) {
      exit_requested = true;
      return true;
    };
    // Kept short so that the tests can wait for the exit request, or for its absence.
    env.exit_delay = std::chrono::milliseconds(1);
  }

  // Streams the package in pieces of a page's choosing, then installs it.
  update::Reply stream_and_install(const std::filesystem::path& package) {
    const std::string bytes = read(package);
    auto path = update::update_begin(slot, env, "tessolin_1.2_all.deb", bytes.size());
    EXPECT_TRUE(path.has_value());
    // 3000 is a multiple of three, so a full piece becomes exactly 4000 characters.
    for (std::size_t at = 0; at < bytes.size(); at += 3000) {
      auto received = update::update_chunk(slot, env, encode_base64(bytes.substr(at, 3000)));
      // The reply is the running total, not the piece's size: 7000 bytes would give 3000, 6000 and
      // 7000.
      EXPECT_EQ(received, std::min(bytes.size(), at + 3000));
    }
    return update::update_install(slot, env);
  }

  update::UpdateEnvironment env;
  update::UpdateSlot slot;
  std::vector<os::ProcessSpec> started;
  // Atomic because the request may come from another thread while the test polls.
  std::atomic<bool> exit_requested = false;
};

TEST_F(StreamedUpdate, SignedPackageIsHandedToXdgOpen) {
  const auto installer = root() / "tmp/tamvo-update/tessolin_1.2_all.deb";
  EXPECT_EQ(stream_and_install(signed_deb()), installer.native());
  // Equal bytes show that encoding, splitting and joining lost nothing.
  EXPECT_EQ(read(installer), read(signed_deb()));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].program, "xdg-open");
  EXPECT_EQ(started[0].args, std::vector{installer.native()});
  // Polls for about a second at most, since the exit is requested after a delay.
  for (int i = 0; i < 1000 && !exit_requested; ++i) ::usleep(1000);
  EXPECT_TRUE(exit_requested);
}

TEST_F(StreamedUpdate, UnsignedPackageIsRefusedAndKept) {
  auto reply = stream_and_install(unsigned_deb());
  EXPECT_EQ(reply, std::unexpected(std::string(update::kNotTrusted)));
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(read(root() / "tmp/tamvo-update/tessolin_1.2_all.deb"), read(unsigned_deb()));
  ::usleep(20000);
  // The 20 ms wait is well past the 1 ms exit delay, so a request made by mistake would have
  // arrived.
  EXPECT_FALSE(exit_requested);
}

}  // namespace
}  // namespace tq::trust
