/*
 * Makes a signing key, builds a Debian package, signs it and writes the policy and keyring that
 * name the key. The external tools run one after another through a temporary GnuPG home, which
 * also holds their intermediate files. Each step needs the one before it: the fingerprint comes
 * from key creation, and both the export and the signature select the key by it. The results are
 * read into memory before the home is removed, so the returned package does not depend on it.
 * Writing the debsig folders is a separate step that needs only that package.
 */
#include "demo/update_package.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>

extern char** environ;

namespace tq::demo {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error, so callers have to test the
// result.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The GnuPG home with the key; removed, agent and all, when it goes.
class ThrowawayGnupgHome {
 public:
  ThrowawayGnupgHome() {
    // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
    // afterwards. On failure path_ stays empty, which is what made() reports.
    std::string pattern = (fs::temp_directory_path() / "tamvo-demo-gpg.XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // A copy would share the folder, and the first of the two to be destroyed would remove it under
  // the other.
  ThrowawayGnupgHome(const ThrowawayGnupgHome&) = delete;
  ThrowawayGnupgHome& operator=(const ThrowawayGnupgHome&) = delete;
  ~ThrowawayGnupgHome() {
    // The agent is stopped first, while the folder still exists: run() writes its error file
    // there, and the agent belongs to this home. Failures are ignored because a destructor has
    // nobody to report them to.
    if (path_.empty()) return;
    (void)run("/usr/bin/gpgconf", {"--kill", "gpg-agent"});
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

  bool made() const { return !path_.empty(); }
  const fs::path& path() const { return path_; }

  // Runs the tool with GNUPGHOME set to this home, standard output into
  // `output` (when given) and standard error kept for the error text.
  std::expected<void, std::string> run(const std::string& program,
                                       const std::vector<std::string>& args,
                                       const fs::path& output = "/dev/null") const {
    std::vector<std::string> env_texts;
    // An inherited GNUPGHOME is left out so that the list holds one entry for that name, the one
    // added below.
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string_view(*entry).starts_with("GNUPGHOME=")) continue;
      env_texts.emplace_back(*entry);
    }
    env_texts.push_back("GNUPGHOME=" + path_.native());
    // Pointers are taken only once env_texts is complete. Adding a string later could reallocate
    // the vector and leave them dangling. The argument list below is built in the same two stages.
    std::vector<char*> envp;
    for (auto& text : env_texts) envp.push_back(text.data());
    envp.push_back(nullptr);
    // By convention the first argument is the program's own name, so args holds only what follows
    // it.
    std::vector<std::string> argv_texts{program};
    argv_texts.insert(argv_texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& text : argv_texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    // Truncated at each start, so the error text below comes from this run alone.
    const fs::path errors = path_ / "errors.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The program blocks its stop signals for sigwait; the tools must not.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // The empty mask takes effect only with this flag; without it the child would inherit the
    // caller's mask.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the message is made from the return value
    // and not from errno.
    if (spawned != 0) {
      return std::unexpected(
          fmt::format("cannot start {}: {}", program, std::generic_category().message(spawned)));
    }
    int status = 0;
    // A signal handled during the wait interrupts waitpid without the child having ended, so the
    // wait is repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Success means a normal exit with code 0. A tool ended by a signal counts as failed as well.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    return std::unexpected(fmt::format("{} failed: {}", program, read_file(errors)));
  }

 private:
  fs::path path_;
};

// The fingerprint from gpg's status line "[GNUPG:] KEY_CREATED P <FPR>".
std::string created_key(const std::string& status) {
  constexpr std::string_view kMark = "KEY_CREATED ";
  const auto at = status.find(kMark);
  if (at == std::string::npos) return {};
  // The mark ends just before the key type letter, so this finds the space after that letter. In
  // "KEY_CREATED P ABCD" followed by a line feed, the text from there up to the line feed is
  // "ABCD". Without the mark the result is empty.
  const auto start = status.find(' ', at + kMark.size());
  if (start == std::string::npos) return {};
  return status.substr(start + 1, status.find_first_of(" \n", start + 1) - start - 1);
}

std::expected<void, std::string> build_package(const ThrowawayGnupgHome& home,
                                               const fs::path& deb) {
  const fs::path tree = home.path() / "package";
  std::error_code error;
  fs::create_directories(tree / "DEBIAN", error);
  fs::create_directories(tree / "usr/share/doc/tessolin-demo-update", error);
  if (error)
    return std::unexpected(fmt::format("cannot make the package tree: {}", error.message()));
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before dpkg-deb reads it.
  std::ofstream(tree / "DEBIAN/control")
      << "Package: tessolin-demo-update\n"
         "Version: 1.0\n"
         "Architecture: all\n"
         "Maintainer: Tessolin demo <demo@tessolin.invalid>\n"
         "Description: Tessolin demo update\n"
         " A package that the demo platform signs with its own key, to show\n"
         " the desktop shell's self-update. It installs one text file.\n";
  std::ofstream(tree / "usr/share/doc/tessolin-demo-update/README")
      << "Installed by the Tessolin demo update.\n";
  // --root-owner-group records root as the owner of the packed files, so the build needs no root
  // rights.
  return home.run("/usr/bin/dpkg-deb",
                  {"--root-owner-group", "-Zgzip", "--build", tree.native(), deb.native()});
}

}  // namespace

std::string debsig_policy(const std::string& fingerprint) {
  // The one fingerprint fills all three id attributes, so origin, selection and verification refer
  // to the same key.
  return fmt::format(
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE Policy SYSTEM \"https://www.debian.org/debsig/1.0/policy.dtd\">\n"
      "<Policy xmlns=\"https://www.debian.org/debsig/1.0/\">\n"
      "  <Origin Name=\"tamvo-demo\" id=\"{0}\" Description=\"Tamvo demo platform\"/>\n"
      "  <Selection><Required Type=\"origin\" File=\"debsig.gpg\" id=\"{0}\"/></Selection>\n"
      "  <Verification MinOptional=\"0\">"
      "<Required Type=\"origin\" File=\"debsig.gpg\" id=\"{0}\"/></Verification>\n"
      "</Policy>\n",
      fingerprint);
}

std::expected<UpdatePackage, std::string> make_update_package() {
  ThrowawayGnupgHome home;
  if (!home.made()) return std::unexpected("cannot make a GnuPG home for the package key");
  ::chmod(home.path().c_str(), 0700);
  // debsigs signs with SHA-1 unless told otherwise, and debsig-verify
  // refuses SHA-1 signatures.
  std::ofstream(home.path() / "gpg.conf") << "digest-algo SHA512\n";

  const fs::path status = home.path() / "status.txt";
  // --batch and the loopback pinentry keep gpg from opening a prompt. The status file carries the
  // machine-readable line that created_key parses; the last three arguments are algorithm, usage
  // and expiry.
  if (auto made =
          home.run("/usr/bin/gpg",
                   {"--batch", "--pinentry-mode", "loopback", "--passphrase", "", "--status-file",
                    status.native(), "--quick-gen-key",
                    "Tamvo demo packages <packages@tamvo.invalid>", "ed25519", "sign", "never"});
      !made) {
    return std::unexpected(made.error());
  }
  UpdatePackage package;
  package.fingerprint = created_key(read_file(status));
  // Also catches the empty string that created_key returns when the status line is missing.
  if (package.fingerprint.size() != 40) return std::unexpected("gpg named no new key");

  const fs::path keyring = home.path() / "debsig.gpg";
  // --export writes the public key to standard output, which run() sends into the keyring file.
  if (auto exported =
          home.run("/usr/bin/gpg", {"--batch", "--export", package.fingerprint}, keyring);
      !exported) {
    return std::unexpected(exported.error());
  }
  const fs::path deb = home.path() / "tessolin-demo-update.deb";
  if (auto built = build_package(home, deb); !built) return std::unexpected(built.error());
  // debsigs adds the signature to the package file itself, so the bytes must be read after this
  // call. It finds the key through the GNUPGHOME that run() sets.
  if (auto signed_ =
          home.run("/usr/bin/debsigs", {"--sign=origin", "-k", package.fingerprint, deb.native()});
      !signed_) {
    return std::unexpected(signed_.error());
  }
  package.deb = read_file(deb);
  package.keyring = read_file(keyring);
  if (package.deb.empty() || package.keyring.empty()) {
    return std::unexpected("the signed package or its key came out empty");
  }
  return package;
}

std::expected<void, std::string> write_debsig_folders(const fs::path& folder,
                                                      const UpdatePackage& package) {
  const fs::path root = folder / kDebsigFolderName;
  const fs::path policies = root / "policies" / package.fingerprint;
  const fs::path keyrings = root / "keyrings" / package.fingerprint;
  std::error_code error;
  // A key of an earlier run is trusted no longer.
  fs::remove_all(root, error);
  // Each step runs only if the earlier ones succeeded, so the error reported is the first one.
  // Removing a folder that does not exist is no error.
  if (!error) fs::create_directories(policies, error);
  if (!error) fs::create_directories(keyrings, error);
  if (error) {
    return std::unexpected(fmt::format("cannot make {}: {}", root.string(), error.message()));
  }
  std::ofstream(policies / "tamvo-demo.pol") << debsig_policy(package.fingerprint);
  std::ofstream(keyrings / "debsig.gpg", std::ios::binary) << package.keyring;
  // The streams above are not checked, so the outcome is judged from the files. If the size cannot
  // be read, file_size returns the largest value of its type, which does not match the keyring's
  // size.
  if (!fs::exists(policies / "tamvo-demo.pol") ||
      fs::file_size(keyrings / "debsig.gpg", error) != package.keyring.size()) {
    return std::unexpected(fmt::format("cannot write the debsig files in {}", root.string()));
  }
  return {};
}

}  // namespace tq::demo
