// The "tamvo-update" folder where others could have planted it first, and
// the commands on a file system that is full or mounted noexec.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "src/update/update_actions.h"
#include "src/update/update_folder.h"
#include "tests/support/temp_folder.h"

namespace tq::update {
namespace {

using tq::testing::TempFolder;

// Drives the update commands against a temporary folder prepared to get in their way. The first
// fixture plants or swaps things in the update folder and checks both the reply and what was left
// on disk. The second mounts a tmpfs over the temporary folder, so that writing or starting the
// installer fails in the kernel. In both, the slot holds the download between begin, chunk and
// install, and the helpers read it under its lock.
class UpdateFolderSafety : public ::testing::Test {
 protected:
  UpdateFolderSafety() {
    env.temp_dir = [this] { return temp.path(); };
  }
  std::filesystem::path folder() const { return temp.path() / "tamvo-update"; }
  // A lock that fails counts as not empty, so the expectation fails instead of passing unnoticed.
  bool slot_is_empty() {
    auto held = slot.lock();
    return held && !**held;
  }

  TempFolder temp;
  UpdateEnvironment env;
  UpdateSlot slot;
};

TEST_F(UpdateFolderSafety, PlantedSymbolicLinkIsRefused) {
  TempFolder elsewhere;
  // The link leads to a real folder, so following it would work and leave a file there, which the
  // check on elsewhere would catch.
  std::filesystem::create_directory_symlink(elsewhere.path(), folder());
  auto reply = update_begin(slot, env, "t.deb", 0);
  ASSERT_FALSE(reply.has_value());
  EXPECT_NE(reply.error().find("symbolic link"), std::string::npos) << reply.error();
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "t.deb"));
  EXPECT_TRUE(slot_is_empty());
}

TEST_F(UpdateFolderSafety, FolderOfAnotherUserIsRefused) {
  // Giving a folder to another user takes root, so an ordinary run skips this test.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another owner";
  std::filesystem::create_directory(folder());
  ASSERT_EQ(::chown(folder().c_str(), 65534, 65534), 0);  // nobody
  auto reply = update_begin(slot, env, "t.deb", 0);
  ASSERT_FALSE(reply.has_value());
  EXPECT_NE(reply.error().find("another user"), std::string::npos) << reply.error();
  EXPECT_FALSE(std::filesystem::exists(folder() / "t.deb"));
  EXPECT_TRUE(slot_is_empty());
}

TEST_F(UpdateFolderSafety, OurFolderOpenToOthersIsClosed) {
  std::filesystem::create_directory(folder());
  // A separate chmod is needed because the umask would trim the mode of a newly created folder.
  ASSERT_EQ(::chmod(folder().c_str(), 0777), 0);
  ASSERT_TRUE(update_begin(slot, env, "t.deb", 0).has_value());
  struct stat st {};
  ASSERT_EQ(::stat(folder().c_str(), &st), 0);
  // The mask 07777 also covers the setuid, setgid and sticky bits, so none of those may remain
  // either.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(UpdateFolderSafety, FileOpsNeverFollowALinkInTheFolder) {
  ASSERT_TRUE(update_begin(slot, env, "t.deb", 0).has_value());
  // A link where the installer was (only we could put it there; the
  // folder's safety does not rest on this alone).
  std::ofstream(temp / "target") << "keep";
  std::filesystem::remove(folder() / "t.deb");
  std::filesystem::create_symlink(temp / "target", folder() / "t.deb");
  // "QUJD" is valid base64 for "ABC", so the refusal comes from the link and not from the text.
  EXPECT_FALSE(update_chunk(slot, env, "QUJD").has_value());
  EXPECT_EQ(update_install(slot, env), std::unexpected(std::string(kIncompleteDownload)));
  EXPECT_FALSE(update_begin(slot, env, "t.deb", 0).has_value());
  std::ifstream in(temp / "target");
  std::string kept;
  in >> kept;
  // Following the link in any of the three calls could have cut or extended the target; the word
  // must be unchanged.
  EXPECT_EQ(kept, "keep");
}

// A size-limited or noexec tmpfs as the temporary folder, in a mount
// namespace of this test process so that nothing outlives it.
class MountedTemp : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from this function only, so each test must look at mounted afterwards and
  // return by itself.
  void mount_tmpfs(const std::string& options, unsigned long flags = 0) {
    // A new namespace can still pass mounts back where "/" is shared. Making the whole tree
    // private stops that, and has to happen before the tmpfs is mounted.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      GTEST_SKIP() << "cannot make a private mount namespace: " << std::strerror(errno);
    }
    if (::mount("tmpfs", temp.path().c_str(), "tmpfs", flags, options.c_str()) != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    }
    mounted = true;
    env.temp_dir = [this] { return temp.path(); };
    // Trust is always granted, so a failing install has to come from the file or from the start.
    // start_process is not replaced here.
    env.is_trusted = [](const std::filesystem::path&) { return true; };
    env.exit.request_exit = [](int) { return true; };
  }
  ~MountedTemp() override {
    // Runs before temp is destroyed, as a folder with a file system mounted on it cannot be
    // removed.
    if (mounted) ::umount(temp.path().c_str());
  }
  // Gives 0 both when the lock fails and when the slot is empty.
  std::uint64_t received() {
    auto held = slot.lock();
    return held && **held ? (**held)->received : 0;
  }

  TempFolder temp;
  bool mounted = false;
  UpdateEnvironment env;
  UpdateSlot slot;
};

TEST_F(MountedTemp, FullDiskRepliesTheErrorAndKeepsReceived) {
  mount_tmpfs("size=64k,mode=0700");
  if (!mounted) return;
  ASSERT_TRUE(update_begin(slot, env, "t.deb", 0).has_value());
  // Four characters carry three bytes, so 16384 characters decode to 12288, which fits in the 64
  // KiB mount.
  const std::string piece(16 * 1024, 'A');  // 12 KiB of zero bytes
  ASSERT_EQ(update_chunk(slot, env, piece), 12 * 1024);
  // Decodes to 96 KiB, more than the whole mount holds, so the write must run out of space.
  const std::string too_big(128 * 1024, 'A');
  EXPECT_EQ(update_chunk(slot, env, too_big),
            std::unexpected(std::string("No space left on device")));
  // The failed piece adds nothing to the count, which stays at the last complete piece.
  EXPECT_EQ(received(), 12u * 1024);
  // Part of the piece may be in the file, so install sees the difference.
  EXPECT_EQ(update_install(slot, env), std::unexpected(std::string(kIncompleteDownload)));
}

TEST_F(MountedTemp, NoexecFolderShowsUpAsAFailedStart) {
  // The file can be written here, but the kernel refuses to execute it, so the failure shows up at
  // the start and not during the download.
  mount_tmpfs("size=1m,mode=0700", MS_NOEXEC);
  if (!mounted) return;
  ASSERT_TRUE(update_begin(slot, env, "Tessolin.AppImage", 0).has_value());
  ASSERT_TRUE(
      update_chunk(slot, env, "IyEvYmluL3NoCmV4aXQgMAo").has_value());  // "#!/bin/sh\nexit 0\n"
  EXPECT_EQ(update_install(slot, env),
            std::unexpected(std::string("Failed to start installer: Permission denied")));
  // A failed start leaves the slot filled: 23 characters without padding decode to 15 + 2 = 17
  // bytes.
  EXPECT_EQ(received(), 17u);
}

}  // namespace
}  // namespace tq::update
