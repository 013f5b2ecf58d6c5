// The normal start as a user runs it: the built program, its window under
// Xvfb, the keyring of this test's session, and the demo platform standing in
// for the platform's production host inside the sandbox.

#include <gtest/gtest.h>

#include "shared-signin/src/credential_entry.h"
#include "shared-signin/src/shared_record.h"
#include "shell_run.h"
#include "src/main/panel_url.h"

namespace tq::e2e {
namespace {

// Each case starts the demo platform, puts a record into the keyring where one is needed, launches
// the shell and waits until the loaded page has reported to the platform. The report shows the
// start from the page's side; the shell's log, the window titles, the platform's request log and
// the keyring show it from outside. A record has to be stored before ShellRun is constructed,
// because the cases test the decision taken at start.
void store_record_with(const std::string& refresh_token) {
  auto record = signin::make_shared_record(demo::kDemoUserId, refresh_token);
  ASSERT_TRUE(record);
  ASSERT_TRUE(signin::store_record(signin::vault_target(), signin::shared_record_json(*record)));
}

// A failed read and an absent record both come back as nullopt; a caller that must tell them apart
// has to call read_record itself.
std::optional<signin::SharedRecord> stored_record() {
  auto record = signin::read_record(signin::vault_target());
  return record.has_value() ? *record : std::nullopt;
}

// The paths the platform was asked for, in order.
std::vector<std::string> requested_paths(demo::DemoPlatform& platform) {
  std::vector<std::string> paths;
  for (const auto& entry : platform.log().entries()) {
    // The key is tested first because operator[] on a const json object needs the key to be
    // present.
    if (entry.contains("path")) paths.push_back(entry["path"].get<std::string>());
  }
  return paths;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(ShellStart, WithoutARecordThePanelOpensOnItsOwnSignIn) {
  auto platform = start_platform();
  ShellRun shell;
  const auto report = wait_for_report(*platform, 1);
  // A null report means the wait ran out. The test ends here because the lookups below need an
  // object, and the shell's log is printed to show how far the start got.
  ASSERT_FALSE(report.is_null()) << shell.log();
  EXPECT_EQ(report["page"], "panel");
  EXPECT_EQ(report["desktop"], true);
  EXPECT_EQ(report["shell_interface"], true);
  EXPECT_EQ(report["panel_url"], app::kPanelUrl);
  EXPECT_EQ(report["boot_lang"], "");  // no `reg` here
  EXPECT_EQ(report["signed_in"], false);
  EXPECT_EQ(report["path"], "/app/tessolin");
  // The reason in brackets tells this start from a refused or an offline one, which end at the
  // panel's own sign-in too. The newline in the needle makes sure nothing follows it.
  EXPECT_NE(shell.log().find("[tamvo-signin] start: own sign-in (no-record)\n"), std::string::npos)
      << shell.log();
  EXPECT_NE(window_titles().find("\"Tessolin\""), std::string::npos) << window_titles();
  std::cout << "panel screenshot: " << screenshot("panel") << "\n";
}

TEST(ShellStart, AStoredRecordResumesThroughTheHandOffSignedIn) {
  auto platform = start_platform();
  // Issued by the platform's own account, so the refresh at start is accepted.
  const std::string token = platform->account().issue_refresh_token();
  store_record_with(token);
  ShellRun shell;
  const auto report = wait_for_report(*platform, 1);
  ASSERT_FALSE(report.is_null()) << shell.log();
  EXPECT_EQ(report["signed_in"], true);
  EXPECT_EQ(report["panel_url"], app::kPanelUrl);
  EXPECT_NE(shell.log().find("[tamvo-signin] start: shared session → ticket hand-off\n"),
            std::string::npos)
      << shell.log();
  const auto paths = requested_paths(*platform);
  // Presence only: the order of the three requests is not checked, and others may lie between
  // them.
  for (const char* path : {"/api/auth/refresh", "/api/sso/ticket", "/api/sso/session"}) {
    EXPECT_TRUE(contains(paths, path)) << path;
  }
  // The record now holds the rotated refresh token.
  const auto record = stored_record();
  ASSERT_TRUE(record);
  // EXPECT_NE would print both tokens on a failure; a bare comparison does not.
  EXPECT_TRUE(record->refresh_token != token);
  EXPECT_EQ(record->user_id, demo::kDemoUserId);
}

TEST(ShellStart, ARefusedRefreshDeletesTheRecord) {
  auto platform = start_platform();
  // This platform never issued the token, so the refresh reaches it and is refused, which unlike
  // an outage costs the record.
  store_record_with("unknown-token-abcdefghijklmnop");
  ShellRun shell;
  const auto report = wait_for_report(*platform, 1);
  ASSERT_FALSE(report.is_null()) << shell.log();
  EXPECT_EQ(report["signed_in"], false);
  EXPECT_NE(shell.log().find("[tamvo-signin] start: own sign-in (refused)\n"), std::string::npos)
      << shell.log();
  EXPECT_FALSE(stored_record());
}

TEST(ShellStart, PlatformDownShowsTheOfflinePageUntilItComesBack) {
  auto platform = start_platform(/*down=*/true);
  store_record_with("kept-token-abcdefghijklmnopq");
  ShellRun shell;
  // The offline page, not the panel: nothing reports while the platform is down.
  EXPECT_TRUE(wait_for_report(*platform, 1, 3s).is_null());
  EXPECT_NE(shell.log().find("[tamvo-signin] start: own sign-in (offline)\n"), std::string::npos)
      << shell.log();
  EXPECT_TRUE(stored_record());  // an unreachable platform keeps the record
  std::cout << "offline page screenshot: " << screenshot("offline") << "\n";

  // The same shell runs on, so the report awaited next can come only from the offline page's own
  // retry; 25 s leaves room for two of them.
  ASSERT_TRUE(platform->set_down(false));
  // The page retries every 10 s on its own.
  const auto report = wait_for_report(*platform, 1, 25s);
  ASSERT_FALSE(report.is_null()) << shell.log();
  EXPECT_EQ(report["page"], "panel");
  EXPECT_EQ(report["panel_url"], app::kPanelUrl);
  EXPECT_TRUE(shell.running());
}

TEST(ShellStart, AFirstArgumentOnThePanelHostIsThePanelAddress) {
  auto platform = start_platform();
  const std::string own = "https://app.tamvo.example/app/tessolin?from=argument";
  {
    ShellRun shell({own});
    const auto report = wait_for_report(*platform, 1);
    ASSERT_FALSE(report.is_null()) << shell.log();
    EXPECT_EQ(report["panel_url"], own);
  }
  // The first shell's report has to go, or the second wait for one report would be met by the old
  // one, whose address is `own`.
  platform->reports().clear();
  {
    // Another host of the same domain is not the panel host, so the argument is passed over and
    // the built-in address is opened.
    ShellRun shell({"https://qeno.tamvo.example/app/tessolin"});
    const auto report = wait_for_report(*platform, 1);
    ASSERT_FALSE(report.is_null()) << shell.log();
    EXPECT_EQ(report["panel_url"], app::kPanelUrl);
  }
}

TEST(ShellStart, APersianLocaleGivesThePersianTitle) {
  auto platform = start_platform();
  // LC_ALL, LC_MESSAGES and LANGUAGE take precedence over LANG, so they are given as nullopt to
  // keep the settings of the machine running the test from choosing the title.
  ShellRun shell({}, {{"LANG", "fa_IR.UTF-8"},
                      {"LC_ALL", std::nullopt},
                      {"LANGUAGE", std::nullopt},
                      {"LC_MESSAGES", std::nullopt}});
  ASSERT_FALSE(wait_for_report(*platform, 1).is_null()) << shell.log();
  EXPECT_NE(window_titles().find("\"تسولین\""), std::string::npos) << window_titles();
}

}  // namespace
}  // namespace tq::e2e
