// The three update commands over a private temporary folder, with the
// verifier, the process starter, events and exit requests recorded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "src/update/update_actions.h"
#include "tests/unit/update/update_test_environment.h"

namespace tq::update {
namespace {

using testing::UpdateFixture;

// Runs begin, chunk and install as plain functions over one slot and a recording environment.
// Begin creates the file and puts the download in the slot; a chunk is decoded, appended to that
// file and added to the received count. Install compares the file with the counts, then verifies
// it, starts it and asks the application to exit. Failures come back as text in std::unexpected,
// and the tests also look at the file, the slot and the recorder to see what a refusal left alone.
std::unexpected<std::string> error(std::string_view text) {
  return std::unexpected(std::string(text));
}

class UpdateActions : public ::testing::Test, public UpdateFixture {
 protected:
  // Gives an empty path after a failed expectation instead of reading a missing value. The message
  // is evaluated only on failure, so error() is not called on a good reply.
  std::filesystem::path begin(std::string_view name, std::uint64_t total) {
    auto reply = update_begin(slot, env, name, total);
    EXPECT_TRUE(reply.has_value()) << reply.error();
    return reply ? std::filesystem::path(reply->get<std::string>()) : std::filesystem::path();
  }
  PendingDownload pending() {
    // The three stars below go through the lock result, the guard and the optional download. A
    // poisoned slot and an empty one both give a default value, so this helper cannot tell them
    // apart.
    auto held = slot.lock();
    if (!held || !**held) return {};
    return ***held;
  }
};

TEST_F(UpdateActions, BeginCreatesTheCleanedFileInAPrivateFolder) {
  // Both kinds of slash end a folder, so only the last part counts; blanks and brackets are then
  // dropped, which turns My Setup (2).EXE into MySetup2.EXE.
  const auto path = begin(R"(C:\Downloads/My Setup (2).EXE)", 0);
  EXPECT_EQ(path, folder() / "MySetup2.EXE");
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(folder().c_str(), &st), 0);
  // The mask keeps the set-id and sticky bits in the comparison, so the mode must be owner access
  // and nothing more.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(pending().path, path);
}

TEST_F(UpdateActions, BeginMakesMissingTemporaryFoldersToo) {
  const auto nested = temp.path() / "a" / "b";
  env.temp_dir = [nested] { return nested; };
  EXPECT_EQ(begin("t.deb", 0), nested / "tamvo-update" / "t.deb");
}

TEST_F(UpdateActions, PathIsRepliedAsValidText) {
  // The byte 0xFF cannot occur in UTF-8, so the reply carries the replacement character while the
  // file is made under the raw bytes. The replied text is therefore not always a path that opens
  // the file.
  const auto odd = temp.path() / "t\xFFmp";
  env.temp_dir = [odd] { return odd; };
  auto reply = update_begin(slot, env, "t.deb", 0);
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->get<std::string>(), temp.path().native() + "/t\uFFFDmp/tamvo-update/t.deb");
  EXPECT_TRUE(std::filesystem::exists(odd / "tamvo-update" / "t.deb"));
}

TEST_F(UpdateActions, RefusedNamesLeaveTheSlotAlone) {
  const auto first = begin("first.deb", 5);
  // Nothing follows the last slash, so no name is left to use.
  EXPECT_EQ(update_begin(slot, env, "dir/", 0), error("bad installer name"));
  EXPECT_EQ(update_begin(slot, env, "setup.zip", 0), error("unsupported installer kind"));
  EXPECT_EQ(pending().path, first);
  EXPECT_EQ(pending().total, 5u);
  EXPECT_FALSE(std::filesystem::exists(folder() / "setup.zip"));
}

TEST_F(UpdateActions, SecondBeginTruncatesAndResets) {
  const auto path = begin("t.deb", 0);
  ASSERT_EQ(update_chunk(slot, env, "QUJD"), 3);
  const auto other = begin("other.deb", 0);
  ASSERT_EQ(update_chunk(slot, env, "QUJD"), 3);
  // The same name again empties the file and replaces both counts: 3 received bytes become 0 and
  // the total becomes 9.
  EXPECT_EQ(begin("t.deb", 9), path);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_EQ(pending().received, 0u);
  EXPECT_EQ(pending().total, 9u);
  EXPECT_EQ(update_chunk(slot, env, "QQ"), 1);
  EXPECT_EQ(contents(other), "ABC");  // an earlier download's file stays
}

TEST_F(UpdateActions, ChunksAppendTheDecodedBytes) {
  const auto path = begin("t.deb", 0);
  EXPECT_EQ(update_chunk(slot, env, "QUJD"), 3);
  // Decoding ends at the padding: QUI= gives AB, the rest is ignored, and the count goes from 3 to
  // 5.
  EXPECT_EQ(update_chunk(slot, env, "QUI=garbage!"), 5);
  EXPECT_EQ(update_chunk(slot, env, "QQ"), 6);
  // A lone character carries 6 bits, less than one byte, so it adds nothing and is not an error.
  EXPECT_EQ(update_chunk(slot, env, "Q"), 6);
  // The blank is skipped, so this is ABC again and the count goes from 6 to 9.
  EXPECT_EQ(update_chunk(slot, env, "QU JD"), 9);
  EXPECT_EQ(contents(path), "ABCABAABC");
  EXPECT_EQ(pending().received, 9u);
}

TEST_F(UpdateActions, ConcurrentChunksNeverInterleave) {
  const auto path = begin("t.deb", 0);
  const std::string piece = "QUJD";  // "ABC"
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&] {
      for (int i = 0; i < 200; ++i) (void)update_chunk(slot, env, piece);
    });
  }
  for (auto& sender : senders) sender.join();
  // Four threads send 200 chunks of 3 bytes, 2400 in all. The pieces are equal, so the order of
  // the threads does not matter, but a lost count or a split piece would show.
  EXPECT_EQ(pending().received, 2400u);
  std::string expected;
  for (int i = 0; i < 800; ++i) expected += "ABC";
  EXPECT_EQ(contents(path), expected);
}

TEST_F(UpdateActions, BadBase64TouchesNothing) {
  const auto path = begin("t.deb", 0);
  ASSERT_EQ(update_chunk(slot, env, "QUJD"), 3);
  // The minus sign is refused and not skipped like a blank. Decoding fails before the file, the
  // count or the events are touched, so the one event below belongs to the first chunk.
  EXPECT_EQ(update_chunk(slot, env, "QU-D"), error("bad base64"));
  EXPECT_EQ(contents(path), "ABC");
  EXPECT_EQ(pending().received, 3u);
  EXPECT_EQ(recorder->events.size(), 1u);
}

TEST_F(UpdateActions, ChunkAndInstallNeedABegin) {
  EXPECT_EQ(update_chunk(slot, env, "QUJD"), error("no download in progress"));
  EXPECT_EQ(update_install(slot, env), error("no download in progress"));
  // The decoder runs first: bad data says so even without a download.
  EXPECT_EQ(update_chunk(slot, env, "QU-D"), error("bad base64"));
  EXPECT_TRUE(recorder->events.empty());
}

TEST_F(UpdateActions, ChunkOfAVanishedFileFailsWithoutCreatingIt) {
  const auto path = begin("t.deb", 0);
  std::filesystem::remove(path);
  // Appending must not create the file, or a deleted download would start again from its middle.
  EXPECT_EQ(update_chunk(slot, env, "QUJD"), error("No such file or directory"));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(pending().received, 0u);
}

TEST_F(UpdateActions, ProgressEventsCarryThePercent) {
  begin("none.deb", 0);
  update_chunk(slot, env, "QUJD");
  begin("three.deb", 3);
  update_chunk(slot, env, "QUI");
  update_chunk(slot, env, "QUJD");
  // A total of 0 means unknown and gives -1. Then 2 of 3 is 66.7, rounded to 67, and 5 of 3 would
  // be 167 but is capped at 100.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"tamvo://update-progress", R"({"received":3,"total":0,"percent":-1})"},
      {"tamvo://update-progress", R"({"received":2,"total":3,"percent":67})"},
      {"tamvo://update-progress", R"({"received":5,"total":3,"percent":100})"},
  };
  EXPECT_EQ(recorder->events, expected);
}

TEST_F(UpdateActions, InstallChecksTheDownloadIsComplete) {
  const auto path = begin("t.deb", 0);
  EXPECT_EQ(update_install(slot, env), error("incomplete download"));  // size 0

  begin("t.deb", 10);
  // These are 8 bytes, so the file and the received count agree, but the announced total is 10. A
  // total of 0 skips this comparison.
  ASSERT_EQ(update_chunk(slot, env, "QUJDREVGR0g"), 8);
  EXPECT_EQ(update_install(slot, env), error("size mismatch"));

  begin("t.deb", 0);
  ASSERT_EQ(update_chunk(slot, env, "QUJD"), 3);
  // The count stays at 3 while the file grows to 7 bytes, so install has to look at the file
  // itself and not just at the slot.
  std::ofstream(path, std::ios::app) << "more";  // changed behind our back
  EXPECT_EQ(update_install(slot, env), error("incomplete download"));
  std::filesystem::remove(path);
  EXPECT_EQ(update_install(slot, env), error("incomplete download"));

  // None of the four refusals got as far as the verifier.
  EXPECT_TRUE(recorder->verified.empty());
  EXPECT_TRUE(recorder->started.empty());
}

TEST_F(UpdateActions, UntrustedInstallerIsNotStartedAndCanBeRetried) {
  recorder->trusted = false;
  const auto path = begin("t.deb", 3);
  ASSERT_EQ(update_chunk(slot, env, "QUJD"), 3);
  auto refused = update_install(slot, env);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("not signed"), std::string::npos) << refused.error();
  EXPECT_EQ(recorder->verified, std::vector{path});
  EXPECT_TRUE(recorder->started.empty());
  EXPECT_EQ(contents(path), "ABC");
  EXPECT_EQ(pending().received, 3u);

  recorder->trusted = true;
  // File and slot survived the refusal, so the retry needs no new download.
  EXPECT_EQ(update_install(slot, env), path.native());
}

TEST_F(UpdateActions, StartFailureKeepsTheApplicationRunning) {
  recorder->start_error = os::StartError{ENOENT, "No such file or directory"};
  begin("t.deb", 0);
  ASSERT_EQ(update_chunk(slot, env, "QUJD"), 3);
  EXPECT_EQ(update_install(slot, env),
            error("Failed to start installer: No such file or directory"));
  // Waits well past the exit delay, since a wrong exit request would come late and not during the
  // call.
  EXPECT_FALSE(recorder->wait_for_exit(env.exit_delay * 4));
  EXPECT_EQ(pending().received, 3u);
}

TEST_F(UpdateActions, InstallStartsTheInstallerThenAsksToExit) {
  const auto path = begin("t.deb", 3);
  ASSERT_EQ(update_chunk(slot, env, "QUJD"), 3);
  // Taken before the call, so the time measured below covers the whole delay however long install
  // itself takes.
  const auto replied = std::chrono::steady_clock::now();
  EXPECT_EQ(update_install(slot, env), path.native());
  ASSERT_EQ(recorder->started.size(), 1u);
  EXPECT_EQ(recorder->started[0].program, "xdg-open");
  EXPECT_EQ(recorder->started[0].args, std::vector{path.native()});
  ASSERT_TRUE(recorder->wait_for_exit(std::chrono::seconds(10)));
  EXPECT_GE(std::chrono::steady_clock::now() - replied, env.exit_delay);
  EXPECT_EQ(recorder->exit_codes, std::vector{0});
  // The slot is never emptied.
  EXPECT_EQ(pending().path, path);
  EXPECT_EQ(kExitDelay, std::chrono::milliseconds(900));
}

TEST_F(UpdateActions, AppImageGetsOwnerExecuteBeforeItStarts) {
  const auto path = begin("Tessolin.AppImage", 0);
  ASSERT_EQ(update_chunk(slot, env, "QUJD"), 3);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);
  ASSERT_EQ(update_install(slot, env), path.native());
  // Exact equality also shows that group and others were given nothing along with the owner's
  // execute bit.
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write |
                                                             std::filesystem::perms::owner_exec);
  ASSERT_EQ(recorder->started.size(), 1u);
  EXPECT_EQ(recorder->started[0].program, path);
  EXPECT_TRUE(recorder->started[0].args.empty());
  // The exit request comes after install has returned, so the test waits for it before the fixture
  // goes away.
  recorder->wait_for_exit(std::chrono::seconds(10));
}

TEST_F(UpdateActions, PoisonedSlotRefusesEveryCommand) {
  begin("t.deb", 0);
  try {
    // The guard is destroyed while the exception unwinds this block, and that is what poisons the
    // slot.
    auto held = slot.lock();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(update_begin(slot, env, "new.deb", 0), error("state poisoned"));
  EXPECT_TRUE(std::filesystem::exists(folder() / "new.deb"));  // created before the lock
  EXPECT_EQ(update_chunk(slot, env, "QUJD"), error("state poisoned"));
  EXPECT_EQ(update_install(slot, env), error("state poisoned"));
  EXPECT_EQ(std::filesystem::file_size(folder() / "t.deb"), 0u);
}

TEST(UpdateSlotLock, OnlyAnEscapingExceptionPoisons) {
  UpdateSlot slot;
  try {
    throw 1;
  } catch (int) {
    // Taken and released while an exception is being handled: not abnormal.
    auto held = slot.lock();
    ASSERT_TRUE(held.has_value());
  }
  // The guard in the handler was released at the end of its block, so a second lock is what shows
  // whether that release poisoned the slot.
  EXPECT_TRUE(slot.lock().has_value());
}

TEST(ExitAfterLaunch, EndsTheProcessWhenTheLoopIsGone) {
  ExitHooks hooks;
  // False stands for a loop that no longer takes requests; the function then cleans up and ends
  // the process itself with code 0. EXPECT_EXIT runs this in a child process and matches its
  // standard error, which is why the clean-up hook writes there.
  hooks.request_exit = [](int) { return false; };
  hooks.clean_up = [] { std::fputs("cleaned up\n", stderr); };
  EXPECT_EXIT(exit_after_installer_launch(hooks, std::chrono::milliseconds(1)),
              ::testing::ExitedWithCode(0), "cleaned up");
}

}  // namespace
}  // namespace tq::update
