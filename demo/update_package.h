// The demo's own signed update: a package-signing key made at start in a
// throwaway GnuPG home (dropped once the package is signed, as the CA key
// is), a small Debian package built and signed with it by `debsigs`, and the
// debsig policy and keyring that trust that key. The demo build of the shell
// hands those folders to its trust check; nothing else trusts the key.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace tq::demo {

// Where the panel page fetches the package from.
inline constexpr char kUpdatePackagePath[] = "/downloads/tessolin-demo-update.deb";
inline constexpr char kUpdatePackageType[] = "application/vnd.debian.binary-package";
// The policy and keyring folders inside the state folder.
inline constexpr char kDebsigFolderName[] = "debsig";

struct UpdatePackage {
  std::string deb;          // the signed package's bytes
  std::string fingerprint;  // the key's 40 hex digits: names its debsig folders
  std::string keyring;      // the public key, exported (binary)
};

// Runs gpg, dpkg-deb and debsigs from /usr/bin; an error names the step.
std::expected<UpdatePackage, std::string> make_update_package();

// Replaces `folder`/debsig with "policies/FPR/tamvo-demo.pol" and
// "keyrings/FPR/debsig.gpg" for the package's key.
std::expected<void, std::string> write_debsig_folders(const std::filesystem::path& folder,
                                                      const UpdatePackage& package);

// The policy that trusts exactly the key `fingerprint` as the origin.
std::string debsig_policy(const std::string& fingerprint);

}  // namespace tq::demo
