// Signed Debian packages made at test time: a signing key and another key in
// a private GNUPGHOME, a debsig policy and keyring that trust only the first
// key in private folders, and packages signed by either key, unsigned, or
// changed after signing.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/trust/trust.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace tq::trust::testing {

// Does its work in the constructor, so a test only picks a package path and passes settings() to
// the check. Every package starts as a copy of one unsigned build, and a single key gets a policy,
// which is what separates the two signers. All outside programs go through run(), which points
// GNUPGHOME at the private home, so the keyring of the user running the tests is not touched. The
// order matters: keys come before the policy that names one, and the unsigned package before the
// copies made from it.
class DebsigFixture {
 public:
  DebsigFixture() {
    std::filesystem::create_directory(gnupg_home());
    // gpg warns about a home folder that group or others can reach, so the mode is set outright
    // instead of being left to the umask.
    std::filesystem::permissions(gnupg_home(), std::filesystem::perms::owner_all);
    // debsigs signs with SHA-1 unless told otherwise, and debsig-verify
    // refuses SHA-1 signatures.
    std::ofstream(gnupg_home() / "gpg.conf") << "digest-algo SHA512\n";
    signer_ = make_key("Tessolin Test Signer <signer@tessolin.invalid>");
    other_ = make_key("Other Signer <other@tessolin.invalid>");
    // The second key gets no policy, so its signature is genuine but has no folder under policies
    // or keyrings.
    install_policy(signer_);

    build_package(unsigned_deb());
    std::filesystem::copy_file(unsigned_deb(), signed_deb());
    sign(signed_deb(), signer_);
    std::filesystem::copy_file(unsigned_deb(), other_deb());
    sign(other_deb(), other_);
    // Copied after signing, so the signature is still in the archive while the bytes it covers no
    // longer match.
    std::filesystem::copy_file(signed_deb(), changed_deb());
    flip_byte_in_control_member(changed_deb());
  }
  DebsigFixture(const DebsigFixture&) = delete;
  DebsigFixture& operator=(const DebsigFixture&) = delete;
  ~DebsigFixture() {
    // gpg started an agent for the private home; end it through that home.
    run("/usr/bin/gpgconf", {"--kill", "gpg-agent"});
  }

  // Only the two folders are replaced; settings not named here keep their defaults.
  TrustSettings settings() const {
    return {.debsig_folders = DebsigFolders{root_ / "policies", root_ / "keyrings"}};
  }
  const std::filesystem::path& root() const { return root_.path(); }
  std::filesystem::path signed_deb() const { return root_ / "signed.deb"; }
  std::filesystem::path unsigned_deb() const { return root_ / "unsigned.deb"; }
  std::filesystem::path other_deb() const { return root_ / "other.deb"; }
  std::filesystem::path changed_deb() const { return root_ / "changed.deb"; }

  // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
  // string.
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

 private:
  std::filesystem::path gnupg_home() const { return root_ / "gnupg"; }

  // The expectation is non-fatal, as a constructor and a function that returns a value cannot use
  // ASSERT. Set-up therefore carries on after a failing program, and the first reported failure,
  // with its error output, is the one to look at.
  tq::testing::ProgramRun run(const std::string& program, const std::vector<std::string>& args) {
    tq::testing::ProgramOptions options;
    options.env["GNUPGHOME"] = gnupg_home().native();
    auto result = tq::testing::run_program(program, args, options);
    EXPECT_EQ(result.exit_code, 0) << program << ": " << result.err;
    return result;
  }

  // Returns the key's 40-digit fingerprint, which names its debsig folders.
  std::string make_key(const std::string& user_id) {
    // The empty passphrase in loopback mode lets gpg make the key, and debsigs use it later,
    // without a prompt.
    run("/usr/bin/gpg", {"--batch", "--pinentry-mode", "loopback", "--passphrase", "",
                         "--quick-gen-key", user_id, "ed25519", "sign", "never"});
    const auto listing = run("/usr/bin/gpg", {"--with-colons", "--list-keys", user_id}).out;
    // The first "fpr" record is the primary key's; the fingerprint is field 10.
    const auto at = listing.find("fpr:");
    const std::string line = listing.substr(at, listing.find('\n', at) - at);
    std::size_t field = 0;
    // Each turn moves just past the next colon, so nine turns reach field 10. In
    // "fpr:::::::::AB12:" the colons sit at 3 to 11, field ends at 12, and the text up to the
    // colon at 16 is "AB12".
    for (int i = 0; i < 9; ++i) field = line.find(':', field) + 1;
    return line.substr(field, line.find(':', field) - field);
  }

  // The fingerprint must be the same in both folder names and in the ids inside the policy, and
  // the File attribute must match the keyring's file name, or debsig-verify finds no matching
  // policy or key.
  void install_policy(const std::string& fingerprint) {
    const auto policies = root_ / "policies" / fingerprint;
    const auto keyrings = root_ / "keyrings" / fingerprint;
    std::filesystem::create_directories(policies);
    std::filesystem::create_directories(keyrings);
    std::ofstream(keyrings / "debsig.gpg", std::ios::binary)
        << run("/usr/bin/gpg", {"--export", fingerprint}).out;
    std::ofstream(policies / "tessolin-test.pol")
        << "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE Policy SYSTEM \"https://www.debian.org/debsig/1.0/policy.dtd\">\n"
           "<Policy xmlns=\"https://www.debian.org/debsig/1.0/\">\n"
           "  <Origin Name=\"tessolin-test\" id=\""
        << fingerprint
        << "\" Description=\"test signer\"/>\n"
           "  <Selection><Required Type=\"origin\" File=\"debsig.gpg\" id=\""
        << fingerprint
        << "\"/></Selection>\n"
           "  <Verification MinOptional=\"0\"><Required Type=\"origin\" File=\"debsig.gpg\" id=\""
        << fingerprint
        << "\"/></Verification>\n"
           "</Policy>\n";
  }

  void build_package(const std::filesystem::path& deb) {
    const auto tree = root_ / "package";
    std::filesystem::create_directories(tree / "DEBIAN");
    std::filesystem::create_directories(tree / "usr/share/tessolin-test");
    std::ofstream(tree / "DEBIAN/control")
        << "Package: tessolin-test\nVersion: 1.0\n"
           "Architecture: all\nMaintainer: Test <t@tessolin.invalid>\n"
           "Description: update test package\n";
    std::ofstream(tree / "usr/share/tessolin-test/payload") << std::string(20000, 'x');
    run("/usr/bin/dpkg-deb",
        {"--root-owner-group", "-Zgzip", "--build", tree.native(), deb.native()});
  }

  // debsigs adds the signature to the file in place, so callers copy the unsigned package first.
  void sign(const std::filesystem::path& deb, const std::string& fingerprint) {
    run("/usr/bin/debsigs", {"--sign=origin", "-k", fingerprint, deb.native()});
  }

  // The size stays the same and XOR with a non-zero value always changes the byte. With the usual
  // layout the member's name starts at 72 (8 bytes of magic, a 60-byte header, 4 bytes of
  // "2.0\n"), so the byte at 162 changes.
  static void flip_byte_in_control_member(const std::filesystem::path& deb) {
    std::string bytes = read(deb);
    const auto member = bytes.find("control.tar");
    ASSERT_NE(member, std::string::npos);
    bytes[member + 60 + 30] ^= 0x5A;  // inside the member, past its 60-byte ar header
    std::ofstream(deb, std::ios::binary | std::ios::trunc) << bytes;
  }

  // Still exists while the destructor's body runs, which the gpgconf call there relies on.
  tq::testing::TempFolder root_;
  std::string signer_;
  std::string other_;
};

}  // namespace tq::trust::testing
