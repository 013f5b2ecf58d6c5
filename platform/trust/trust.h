// Is a downloaded installer signed by someone the system trusts?
//
// On Linux only Debian packages can be: `debsig-verify` checks the package's
// origin signature against the debsig policies and keyrings that the
// machine's administrator installed. Nothing else has a system trust check
// here (AppImages have none; .exe and .msi would need Authenticode), so
// every other file is not trusted.
#pragma once

#include <filesystem>
#include <optional>

namespace tq::trust {

// Policy and keyring folders used in place of the system's own
// (/etc/debsig/policies, /usr/share/debsig/keyrings). Only code hands these
// in (tests, the demo build); nothing reads them from the environment.
struct DebsigFolders {
  std::filesystem::path policies;
  std::filesystem::path keyrings;
};

struct TrustSettings {
  std::optional<DebsigFolders> debsig_folders;
  std::filesystem::path debsig_verify = "/usr/bin/debsig-verify";
};

// True only when the file's kind has a system trust check and the check says
// yes. A check that cannot run (program missing, file unreadable) says no.
bool is_signed_by_trusted_party(const std::filesystem::path& file,
                                const TrustSettings& settings = {});

}  // namespace tq::trust
