// sign_out_everywhere against the real keyring (each case in its own private
// session) and an in-process HTTPS platform under the production host name.

#include "shared-signin/src/net/sign_out.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vault/vault.h"
#include "shared-signin/src/net/signin_context.h"
#include "shared-signin/src/net/signin_http_client.h"
#include "shared-signin/src/shared_record.h"
#include "shared-signin/src/signed_out_stamp.h"
#include "tests/integration/http/https_test_server.h"
#include "tests/integration/http/trickle.h"
#include "tests/support/temp_folder.h"

namespace tq::signin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::HttpsTestServer;

const std::string kRefreshToken = "refresh-token-0123456789";

// Nullopt means that the file could not be opened; an empty file gives an empty string.
std::optional<std::string> file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// An existing file is replaced. The folder is not created, so tests that plant a file make `dir`
// first.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A loopback port that refuses connections: bound, then closed.
int refusing_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, which lets the system choose a free one; `getsockname` then reads back
  // which it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  // The port is stored in network byte order and has to be converted before it is put into an
  // address text.
  return ntohs(address.sin_port);
}

// The server is set up but not started here, because some cases use another server or none. `dir`
// does not exist at first either, so the plain cases also cover a sign-out that has to create it.
// Every case works on the same keyring entry, which the helpers write and read through the
// production functions.
class SignOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.post("/api/auth/logout", [](const httplib::Request&, httplib::Response& reply) {
      reply.set_content("{}", "application/json");
    });
  }
  SigninContext context() { return signin_context(dir, server.overrides()); }
  void store_a_record() {
    const auto record = make_shared_record("u-1", kRefreshToken);
    ASSERT_TRUE(record.has_value());
    ASSERT_TRUE(store_record(vault_target(), shared_record_json(*record)).has_value());
  }
  std::optional<std::string> stamp_text() const { return file_text(dir / "signed-out-at"); }
  bool lock_file_exists() const { return std::filesystem::exists(dir / "device.lock"); }
  // A failing store is reported as a test failure, so a false result can be relied on to mean that
  // no record was read.
  bool has_record() const {
    auto record = read_record(vault_target());
    EXPECT_TRUE(record.has_value()) << "the store failed";
    return record && record->has_value();
  }
  // The bounds are inclusive, since the stamp may fall in the same millisecond as either reading
  // of the clock. Formatting the parsed value again also checks the exact text: the number and one
  // line break, nothing more.
  void expect_stamp_between(std::int64_t low, std::int64_t high) {
    const auto text = stamp_text();
    ASSERT_TRUE(text.has_value()) << "no stamp written";
    const auto value = parse_stamp_text(*text);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*text, fmt::format("{}\n", *value));
    EXPECT_GE(*value, low);
    EXPECT_LE(*value, high);
  }

  testing::TempFolder folder;
  // Initialised from `folder`, so it must stay declared after it.
  std::filesystem::path dir = folder / "signin";
  HttpsTestServer server;
};

TEST_F(SignOutTest, WithARecordLogsOutDeletesAndStamps) {
  server.start();
  store_a_record();
  const std::int64_t before = now_ms();
  SigninContext ctx = context();
  const auto result = sign_out_everywhere(ctx);
  ASSERT_TRUE(result.has_value()) << result.error().word();
  // The value tells whether there was a record to sign out, not whether the platform accepted the
  // logout.
  EXPECT_TRUE(*result);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/auth/logout");
  // The doubled braces are fmt's escape for single ones in the expected JSON.
  EXPECT_TRUE(requests[0].body ==
              fmt::format(R"({{"everywhere":true,"refreshToken":"{}"}})", kRefreshToken))
      << "the logout body differs";
  EXPECT_FALSE(has_record());
  expect_stamp_between(before, now_ms());
  EXPECT_FALSE(lock_file_exists());
}

TEST_F(SignOutTest, WithoutARecordSendsNothingButStillDeletesAndStamps) {
  server.start();
  const std::int64_t before = now_ms();
  // No entry at all, then an entry whose text is no record: both read as none.
  for (const bool plant_junk : {false, true}) {
    SCOPED_TRACE(plant_junk ? "junk entry" : "no entry");
    if (plant_junk) {
      ASSERT_TRUE(store_record(vault_target(), "not a record").has_value());
    }
    SigninContext ctx = context();
    const auto result = sign_out_everywhere(ctx);
    ASSERT_TRUE(result.has_value()) << result.error().word();
    EXPECT_FALSE(*result);
    // The raw entry is read here because `read_record` treats junk as no record and so could not
    // show whether the entry was deleted.
    EXPECT_FALSE(vault::read({"ir.tamvo.desktop.signin", "shared"}).value_or(std::nullopt))
        << "the entry was left";
    // The second round may run in the same millisecond as the first. With a stamp of 1000 and a
    // clock still at 1000, the new stamp is 1001, one past the current time.
    expect_stamp_between(before, now_ms() + 1);
    EXPECT_FALSE(lock_file_exists());
  }
  EXPECT_EQ(server.arrivals(), 0u);
}

// The new stamp is the clock's time or the previous stamp plus one, whichever is greater, so a
// watcher that compares stamps notices each sign-out. At the top of the 64-bit range it stays
// where it is instead of overflowing. Old, negative or unreadable stamps give way to the clock.
TEST_F(SignOutTest, TheStampAlwaysMovesPastThePreviousOne) {
  server.start();
  constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
  // A billion milliseconds is about eleven and a half days, far enough ahead that the clock cannot
  // catch up during the test.
  const std::int64_t future = now_ms() + 1'000'000'000;
  const struct {
    std::string previous;
    std::optional<std::int64_t> expected;  // none: the clock
  } cases[] = {
      {fmt::format("{}\n", future), future + 1},
      {fmt::format("{}\n", kTop), kTop},
      {"1000\n", std::nullopt},
      {"-5\n", std::nullopt},
      {"junk", std::nullopt},
  };
  std::filesystem::create_directories(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.previous);
    write_file(dir / "signed-out-at", c.previous);
    const std::int64_t before = now_ms();
    SigninContext ctx = context();
    ASSERT_TRUE(sign_out_everywhere(ctx).has_value());
    if (c.expected) {
      EXPECT_EQ(stamp_text(), fmt::format("{}\n", *c.expected));
    } else {
      expect_stamp_between(before, now_ms());
    }
  }
}

// The logout request is a best effort. When the connection is refused, the record is still
// deleted, the stamp written and true returned.
TEST_F(SignOutTest, AnUnreachablePlatformStillSignsOut) {
  store_a_record();
  http::NetworkOverrides overrides = server.overrides();
  overrides.connect_to = {
      fmt::format("{}:443:127.0.0.1:{}", testing::platform_host(), refusing_port())};
  const std::int64_t before = now_ms();
  SigninContext ctx = signin_context(dir, overrides);
  const auto result = sign_out_everywhere(ctx);
  ASSERT_TRUE(result.has_value()) << result.error().word();
  EXPECT_TRUE(*result);
  EXPECT_FALSE(has_record());
  expect_stamp_between(before, now_ms());
}

// A 401 or a 500 changes nothing about the local sign-out. The 5 s bound is half the time the body
// needs, so waiting for the body would fail the test.
TEST_F(SignOutTest, OnlyTheLogoutsHeadIsAwaitedAndItsStatusIsIgnored) {
  // Each reply's body would take 10 s to arrive.
  for (const int status : {200, 500, 401}) {
    SCOPED_TRACE(status);
    HttpsTestServer slow;
    slow.post("/api/auth/logout", [&](const httplib::Request&, httplib::Response& reply) {
      reply.status = status;
      testing::trickle_body(reply, slow, testing::json_string_of_size(101), 100ms);
    });
    slow.start();
    // Each round deletes the record, so the next one needs it stored again.
    store_a_record();
    SigninContext ctx = signin_context(dir, slow.overrides());
    const auto begin = Clock::now();
    const auto result = sign_out_everywhere(ctx);
    const auto took = Clock::now() - begin;
    ASSERT_TRUE(result.has_value()) << result.error().word();
    EXPECT_TRUE(*result);
    EXPECT_EQ(slow.requests().size(), 1u);
    EXPECT_FALSE(has_record());
    EXPECT_LT(took, 5s) << "the logout's body was waited for";
  }
}

TEST_F(SignOutTest, AFreshLockHeldElsewhereIsBusyAndChangesNothing) {
  server.start();
  store_a_record();
  std::filesystem::create_directories(dir);
  write_file(dir / "device.lock", "4242\n");
  write_file(dir / "signed-out-at", "77\n");
  SigninContext ctx = context();
  const auto begin = Clock::now();
  const auto result = sign_out_everywhere(ctx);
  const auto took = Clock::now() - begin;
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), SigninError::busy());
  // The sign-out waits for the lock before it gives up. The context's wait is 3 s, and the bound
  // leaves 100 ms of tolerance.
  EXPECT_GE(took, 2900ms);
  EXPECT_LT(took, 6s);
  EXPECT_EQ(server.arrivals(), 0u);
  EXPECT_TRUE(has_record());
  EXPECT_EQ(stamp_text(), "77\n");
  EXPECT_EQ(file_text(dir / "device.lock"), "4242\n") << "another holder's lock was touched";
}

TEST_F(SignOutTest, AStoreThatFailsOnReadingIsNoVaultAndChangesNothing) {
  server.start();
  // Odd-length bytes are no UTF-16: the read fails (it is not "no record").
  const std::vector<std::uint8_t> odd = {'{', 0, '}'};
  ASSERT_TRUE(vault::write({"ir.tamvo.desktop.signin", "shared"}, odd).has_value());
  std::filesystem::create_directories(dir);
  write_file(dir / "signed-out-at", "77\n");
  SigninContext ctx = context();
  const auto result = sign_out_everywhere(ctx);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), SigninError::no_vault());
  // The record is read before the logout is sent, so a failed read ends the sign-out with no
  // request, no new stamp and no deletion.
  EXPECT_EQ(server.arrivals(), 0u);
  EXPECT_EQ(stamp_text(), "77\n");
  EXPECT_FALSE(lock_file_exists()) << "the lock was not released";
  EXPECT_TRUE(vault::read({"ir.tamvo.desktop.signin", "shared"}).value_or(std::nullopt))
      << "the entry was deleted";
}

TEST(SigninContextTest, HoldsTheEntryTheDirectoryTheLockWaitAndTheSigninClient) {
  const SigninContext ctx = signin_context("/some/dir");
  EXPECT_EQ(ctx.vault.service, "ir.tamvo.desktop.signin");
  EXPECT_EQ(ctx.vault.user, "shared");
  EXPECT_EQ(ctx.dir, "/some/dir");
  EXPECT_EQ(ctx.lock_wait, 3s);
  EXPECT_EQ(ctx.client.options().user_agent, "TamvoDesktop-Signin/0.1.0");
  EXPECT_EQ(ctx.client.options().head_timeout, 8s);
  // With no overrides given, no CA file is set, so the client is not tied to a test server's
  // certificate.
  EXPECT_FALSE(ctx.client.options().overrides.ca_file.has_value());
}

TEST(SigninErrorTest, EveryKindHasItsWord) {
  EXPECT_EQ(SigninError::busy().word(), "busy");
  EXPECT_EQ(SigninError::refused().word(), "refused");
  EXPECT_EQ(SigninError::no_vault().word(), "no-vault");
  // This kind carries its own word, while the other three have fixed ones.
  EXPECT_EQ(SigninError::other("offline").word(), "offline");
}

}  // namespace
}  // namespace tq::signin
