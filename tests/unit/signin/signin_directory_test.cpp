/*
 * Tests how the sign-in folder is named, chosen and opened. signin_dir_name turns the home path
 * into a short hashed name, signin_dir picks the place from the environment, and open_signin_dir
 * opens that folder, making missing ones on request. In the temporary folder, which other users
 * may share, it also refuses a link or a folder owned by someone else.
 */
#include "shared-signin/src/signin_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace tq::signin {
namespace {

TEST(SigninDirName, IsTheLow32BitsOfFnv1a) {
  // The names are pinned exactly, because a change in the hash would send the same home to a
  // different folder.
  EXPECT_EQ(signin_dir_name(""), "tamvo-signin-84222325");
  EXPECT_EQ(signin_dir_name("C:\\Users\\ana"), "tamvo-signin-7cea87ca");
  EXPECT_EQ(signin_dir_name("/home/ana"), "tamvo-signin-4d774ff4");
}

TEST(SigninDir, ChoosesFromTheEnvironment) {
  testing::ScopedEnv env;
  // A folder chosen this way is used as it stands, with no hashed name added.
  env.set("TAMVO_SIGNIN_DIR", "D:\\x").set("HOME", "/home/ana");
  EXPECT_EQ(signin_dir(), "D:\\x");

  // An empty variable counts as unset, so the choice falls to XDG_RUNTIME_DIR, then in the same
  // way to TMPDIR, and at last to /tmp.
  env.set("TAMVO_SIGNIN_DIR", "").set("XDG_RUNTIME_DIR", "/run/user/1000");
  EXPECT_EQ(signin_dir(), "/run/user/1000/tamvo-signin-4d774ff4");

  env.set("XDG_RUNTIME_DIR", "").set("TMPDIR", "/var/tmp/me");
  EXPECT_EQ(signin_dir(), "/var/tmp/me/tamvo-signin-4d774ff4");

  env.unset("TAMVO_SIGNIN_DIR").unset("XDG_RUNTIME_DIR").unset("HOME").unset("TMPDIR");
  EXPECT_EQ(signin_dir(), "/tmp/tamvo-signin-84222325");

  env.set("HOME", "/home/\xff");  // not Unicode: hashed as the empty text
  EXPECT_EQ(signin_dir(), "/tmp/tamvo-signin-84222325");
}

TEST(SigninDir, RawBytesOfTheChosenDirectoryStand) {
  testing::ScopedEnv env;
  // The byte ff is not valid UTF-8; passing the path through a text conversion would change it and
  // point at another folder.
  env.set("TAMVO_SIGNIN_DIR", "/tmp/\xff-dir");
  EXPECT_EQ(signin_dir().native(), "/tmp/\xff-dir");
}

class OpenSigninDir : public ::testing::Test {
 protected:
  testing::TempFolder tmp;
  testing::ScopedEnv env;
  void SetUp() override { env.set("TMPDIR", tmp.path().string()).unset("TAMVO_SIGNIN_DIR"); }
};

TEST_F(OpenSigninDir, MakesMissingFoldersOwnerOnly) {
  const auto dir = tmp / "a/b/tamvo-signin-x";
  ASSERT_TRUE(open_signin_dir(dir, CreateMissing::Yes));
  // Each new level is checked, since a parent open to others would let them rename or replace the
  // folder inside it.
  for (const auto& p : {tmp / "a", tmp / "a/b", dir}) {
    struct stat st{};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
  EXPECT_FALSE(open_signin_dir(tmp / "missing", CreateMissing::No));
}

TEST_F(OpenSigninDir, KeepsAnExistingFolderMode) {
  const auto dir = tmp / "tamvo-signin-x";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  // mkdir cuts its mode by the umask, so a umask of 077 would leave 0700; chmod sets 0755 for
  // certain.
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  ASSERT_TRUE(open_signin_dir(dir, CreateMissing::Yes));
  struct stat st{};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(OpenSigninDir, RefusesALinkInTheTemporaryFolderButNotAChosenOne) {
  ASSERT_EQ(::mkdir((tmp / "target").c_str(), 0700), 0);
  const auto link = tmp / "tamvo-signin-x";
  std::filesystem::create_symlink(tmp / "target", link);
  EXPECT_FALSE(open_signin_dir(link, CreateMissing::Yes));
  // The same link is accepted once the environment names it, which shows that the variable is read
  // at each call.
  env.set("TAMVO_SIGNIN_DIR", link.string());
  EXPECT_TRUE(open_signin_dir(link, CreateMissing::Yes));
}

TEST_F(OpenSigninDir, RefusesAFolderOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  const auto dir = tmp / "tamvo-signin-x";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  // The test runs as user 0 here, so a folder owned by 4242 belongs to someone else even though
  // root could open it.
  ASSERT_EQ(::chown(dir.c_str(), 4242, 4242), 0);
  auto opened = open_signin_dir(dir, CreateMissing::Yes);
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find("another user"), std::string::npos);
}

}  // namespace
}  // namespace tq::signin
