// The start-up resume against the real keyring of this test's session and an
// in-process HTTPS platform reached under the production host name.

#include "src/main/shared_session_resume.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "shared-signin/src/credential_entry.h"
#include "shared-signin/src/signin_directory.h"
#include "shared-signin/src/url/hand_off_address.h"
#include "src/signin/signin_switch.h"
#include "tests/integration/http/https_test_server.h"

namespace tq::app {
namespace {

namespace fs = std::filesystem;
using testing::HttpsTestServer;

// The panel address goes in whole. The hand-off address is expected to carry it as `sanitize_next`
// leaves it, so the first test builds its expectation with the same function.
const std::string kPanel = "https://app.tamvo.example/app/tessolin?standalone=1&sv=1.0.0.14";
// `updated_at` is 1 so that a rewritten record can be told apart: a stamp taken from the clock is
// greater than 1, while an untouched record still reads 1.
const std::string kStored =
    R"({"v":1,"user_id":"u-7","refresh_token":"old-refresh-token-0123","updated_at":1})";

void reply(httplib::Response& response, int status, const std::string& body) {
  response.status = status;
  response.set_content(body, "application/json");
}

// Two kinds of absence meet here. A store that fails marks the test as failed and yields nullopt,
// while an empty store yields nullopt without complaint.
std::optional<signin::SharedRecord> stored_record() {
  auto record = signin::read_record(signin::vault_target());
  EXPECT_TRUE(record.has_value());
  return record ? *record : std::nullopt;
}

// The defaults describe a platform on which the whole resume succeeds, so a table row names just
// the one field that goes wrong.
struct Platform {
  int refresh_status = 200;
  std::string refresh_body = R"({"token":"access-1","refreshToken":"new-refresh-token-4567"})";
  int ticket_status = 200;
  std::string ticket_body = R"({"ticket":"ticket-0123456789abcdef"})";
};

// One resume with a fresh server; what the server saw comes back in `paths`.
std::expected<std::string, ResumeFailure> resume_with(const Platform& platform,
                                                      std::vector<std::string>* paths = nullptr) {
  // The server lives for one call, so the recorded requests belong to this resume alone. Its
  // handlers hold `platform` by reference, which outlives the server.
  HttpsTestServer server;
  server.post("/api/auth/refresh", [&](const httplib::Request&, httplib::Response& response) {
    reply(response, platform.refresh_status, platform.refresh_body);
  });
  server.post("/api/sso/ticket", [&](const httplib::Request&, httplib::Response& response) {
    reply(response, platform.ticket_status, platform.ticket_body);
  });
  server.start();
  auto outcome = resume_shared_session(kPanel, server.overrides());
  // Paths are appended in order of arrival; the vector is not cleared first.
  if (paths != nullptr) {
    for (const auto& request : server.requests()) paths->push_back(request.path);
  }
  return outcome;
}

TEST(SessionResume, ARefreshedRecordIsStoredAndAHandOffAddressGiven) {
  ASSERT_TRUE(signin::store_record(signin::vault_target(), kStored));
  std::vector<std::string> paths;
  const auto outcome = resume_with({}, &paths);
  ASSERT_TRUE(outcome.has_value()) << resume_failure_word(outcome.error());
  EXPECT_EQ(*outcome,
            signin::session_url("ticket-0123456789abcdef", signin::sanitize_next(kPanel)));
  // The refresh has to come first, because the ticket is asked for with the access token that the
  // refresh returns.
  EXPECT_EQ(paths, (std::vector<std::string>{"/api/auth/refresh", "/api/sso/ticket"}));
  const auto record = stored_record();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->user_id, "u-7");
  EXPECT_TRUE(record->refresh_token == "new-refresh-token-4567") << "refresh token not replaced";
  EXPECT_GT(record->updated_at, 1);
  // The lock file must be gone after a success too, or the next resume would find it and report
  // busy.
  EXPECT_FALSE(fs::exists(signin::signin_dir() / "device.lock"));
}

TEST(SessionResume, EachFailureHasItsWordAndKeepsOrDeletesTheRecord) {
  struct Case {
    const char* name;
    Platform platform;
    ResumeFailure failure;
    bool record_kept;
  };
  // A 401 or 403 from either call deletes the record, since the platform has rejected the session.
  // Other failures keep it for a later try. A replacement token of 5 bytes is no offline case: the
  // platform answered well, but the new record cannot be stored, so the word is the store's and
  // the old record stays.
  const Case cases[] = {
      {"refresh refused", {.refresh_status = 401}, ResumeFailure::Refused, false},
      {"refresh forbidden", {.refresh_status = 403}, ResumeFailure::Refused, false},
      {"refresh fails", {.refresh_status = 503}, ResumeFailure::Offline, true},
      {"no refreshToken", {.refresh_body = R"({"token":"a"})"}, ResumeFailure::Offline, true},
      {"new token too short",
       {.refresh_body = R"({"token":"a","refreshToken":"short"})"},
       ResumeFailure::NoVault,
       true},
      {"ticket refused", {.ticket_status = 403}, ResumeFailure::Refused, false},
      {"ticket fails", {.ticket_status = 500}, ResumeFailure::Offline, true},
      {"ticket too short", {.ticket_body = R"({"ticket":"short"})"}, ResumeFailure::Offline, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored anew for each row, because a refused row deletes the record and a refreshed one may
    // have replaced its token.
    ASSERT_TRUE(signin::store_record(signin::vault_target(), kStored));
    const auto outcome = resume_with(c.platform);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(resume_failure_word(outcome.error()), resume_failure_word(c.failure));
    EXPECT_EQ(stored_record().has_value(), c.record_kept);
    EXPECT_FALSE(fs::exists(signin::signin_dir() / "device.lock"));
  }
}

// This case stores nothing itself, so it relies on a keyring in which no other case has left a
// record.
TEST(SessionResume, WithoutARecordNothingIsSentButTheStampIsTakenFirst) {
  fs::create_directories(signin::signin_dir());
  std::ofstream(signin::signin_dir() / "signed-out-at") << "1234\n";
  std::vector<std::string> paths;
  const auto outcome = resume_with({}, &paths);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(resume_failure_word(outcome.error()), "no-record");
  EXPECT_TRUE(paths.empty());
  // The stamp file is read even though the resume ends without a session, so a sign-out that
  // predates the start is not taken for a new one later.
  EXPECT_EQ(LAST_SEEN_SIGNED_OUT_AT.load(), 1234);
}

TEST(SessionResume, AHeldLockIsBusyAndAnUnreachablePlatformOffline) {
  ASSERT_TRUE(signin::store_record(signin::vault_target(), kStored));
  fs::create_directories(signin::signin_dir());
  // A lock file written by hand stands for another holder. It is new, so the resume has to respect
  // it.
  std::ofstream(signin::signin_dir() / "device.lock") << "1\n";
  std::ofstream(signin::signin_dir() / "signed-out-at") << "77\n";
  auto outcome = resume_shared_session(kPanel);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(resume_failure_word(outcome.error()), "busy");
  EXPECT_EQ(LAST_SEEN_SIGNED_OUT_AT.load(), 77);  // taken before the lock
  // Without this removal the second resume would end as busy again and never try the network.
  fs::remove(signin::signin_dir() / "device.lock");

  // The platform's address leads to a closed port.
  http::NetworkOverrides closed;
  {
    // The server is destroyed at the end of this block while `closed` keeps its overrides, so the
    // next connection goes to a port where nothing listens any more.
    HttpsTestServer server;
    server.start();
    closed = server.overrides();
  }
  outcome = resume_shared_session(kPanel, closed);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(resume_failure_word(outcome.error()), "offline");
  EXPECT_TRUE(stored_record().has_value());
}

}  // namespace
}  // namespace tq::app
