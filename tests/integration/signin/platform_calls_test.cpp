// The four platform calls against an in-process HTTPS server reached under the
// production host name, with the sign-in client's real settings.

#include "shared-signin/src/net/platform_calls.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared-signin/src/net/signin_http_client.h"
#include "tests/integration/http/full_backlog_listener.h"
#include "tests/integration/http/https_test_server.h"
#include "tests/integration/http/trickle.h"

namespace tq::signin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::HttpsTestServer;

// What the server answers on every path; changed between the rows of a table.
struct Answer {
  int status = 200;
  std::string body;
};

// Every path gives the same answer, which a test sets with `answer_with` before it calls. The
// handlers run on the server's threads, so both sides touch `answer` under `mutex`. Tests mostly
// build a new client for each call, so that no connection or state carries over from the row
// before.
class PlatformCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* path :
         {"/api/auth/refresh", "/api/sso/ticket", "/api/sso/client-session", "/api/auth/logout"}) {
      server.post(path, [this](const httplib::Request&, httplib::Response& reply) {
        std::lock_guard lock(mutex);
        reply.status = answer.status;
        reply.set_content(answer.body, "application/json");
      });
    }
    server.start();
  }
  void answer_with(int status, std::string body) {
    std::lock_guard lock(mutex);
    answer = {status, std::move(body)};
  }
  http::Client client() { return signin_http_client(server.overrides()); }

  HttpsTestServer server;
  std::mutex mutex;
  Answer answer;
};

// The outcome of one call as a comparable text, never holding a token.
using Call = std::function<std::string(http::Client&)>;

// The switch has no default, so a compiler can warn when a kind is added. The "?" is reached only
// by a value outside the enumeration.
std::string kind(NetError error) {
  switch (error) {
    case NetError::Refused:
      return "Refused";
    case NetError::Unavailable:
      return "Unavailable";
    case NetError::BadReply:
      return "BadReply";
  }
  return "?";
}

// The value of a successful call is dropped on purpose: a failed comparison prints this text, and
// it must not show a token.
template <typename T>
std::string outcome(const std::expected<T, NetError>& result) {
  return result ? std::string("ok") : kind(result.error());
}

// The arguments are fixed dummies, because these three calls are used where only the reply decides
// the outcome.
const Call kRefresh = [](http::Client& c) { return outcome(refresh_session(c, "r")); };
const Call kMint = [](http::Client& c) { return outcome(mint_ticket(c, "a")); };
const Call kExchange = [](http::Client& c) { return outcome(exchange_ticket(c, "t")); };

// One body that satisfies all three calls: both tokens for the refresh, a ticket of exactly 16
// bytes for the mint, and a user id beside the tokens for the exchange. Each call ignores the
// fields it does not need.
const std::string kGoodReply =
    R"({"token":"t","refreshToken":"r","ticket":"0123456789abcdef","user":{"id":"u"}})";

std::string header(const testing::RecordedRequest& request, const char* name) {
  const auto found = request.headers.find(name);
  return found == request.headers.end() ? std::string("<none>") : found->second;
}

TEST_F(PlatformCallsTest, EachCallPostsItsCompactBodyToItsPath) {
  answer_with(200, kGoodReply);
  // Spaces at both ends, a quote, a backslash, a slash and a two-byte UTF-8 character. Only the
  // quote and the backslash gain an escape in the expected bodies; the slash and the UTF-8 bytes
  // go out raw, and the spaces are not trimmed.
  const std::string as_given = " a\"b\\/\xc3\xa9 ";  // kept exactly, escaped only as JSON must
  const struct {
    std::function<void(http::Client&)> call;
    const char* path;
    std::string body;
    const char* authorization;
  } cases[] = {
      {[&](http::Client& c) { ASSERT_TRUE(refresh_session(c, as_given)); }, "/api/auth/refresh",
       R"({"refreshToken":" a\"b\\/)"
       "\xc3\xa9"
       R"( "})",
       "<none>"},
      {[](http::Client& c) { ASSERT_TRUE(mint_ticket(c, "acc-1")); }, "/api/sso/ticket",
       R"({"panel":"qeno-desktop"})", "Bearer acc-1"},
      {[&](http::Client& c) { ASSERT_TRUE(exchange_ticket(c, as_given)); },
       "/api/sso/client-session",
       R"({"ticket":" a\"b\\/)"
       "\xc3\xa9"
       R"( "})",
       "<none>"},
      {[](http::Client& c) { post_logout(c, "ref-1"); }, "/api/auth/logout",
       R"({"everywhere":true,"refreshToken":"ref-1"})", "<none>"},
  };
  // The calls run one after another, so request i on the server belongs to row i of the table.
  for (const auto& c : cases) {
    http::Client fresh = client();
    c.call(fresh);
  }
  const auto requests = server.requests();
  // This has to stop the test on a mismatch, because the loop below indexes `cases` by request
  // number.
  ASSERT_EQ(requests.size(), std::size(cases));
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(cases[i].path);
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].path, cases[i].path);
    // Compared without printing: the bodies and headers carry (test) tokens.
    EXPECT_TRUE(requests[i].body == cases[i].body) << "the body differs";
    EXPECT_EQ(header(requests[i], "Content-Type"), "application/json");
    EXPECT_EQ(header(requests[i], "User-Agent"), "TamvoDesktop-Signin/0.1.0");
    EXPECT_EQ(header(requests[i], "Host"), testing::platform_host());
    // Only the ticket call sends its credential in this header; the other three carry theirs in
    // the body.
    EXPECT_TRUE(header(requests[i], "Authorization") == cases[i].authorization)
        << "the Authorization header differs";
  }
}

// The status is judged before the body: a 401 or a 500 fails even with a body that would parse. A
// 302 is not followed to a success but counts as unavailable. Within 200 to 299 the body decides,
// so a 204 without one is a bad reply, and so is valid JSON with anything but white space after
// it.
TEST_F(PlatformCallsTest, StatusesMapToTheirKinds) {
  const struct {
    int status;
    std::string body;
    const char* expected;
  } cases[] = {
      {401, kGoodReply, "Refused"},
      {403, kGoodReply, "Refused"},
      {404, kGoodReply, "Unavailable"},
      {429, kGoodReply, "Unavailable"},
      {500, kGoodReply, "Unavailable"},
      {503, kGoodReply, "Unavailable"},
      {302, kGoodReply, "Unavailable"},
      {200, "", "BadReply"},
      {204, "", "BadReply"},
      {200, "not json", "BadReply"},
      {200, kGoodReply + " x", "BadReply"},
      {201, kGoodReply, "ok"},
      {299, kGoodReply, "ok"},
  };
  // Only the first entry spells out `std::pair`; the braces after it take the type deduced from
  // that one.
  for (const auto& [name, call] :
       {std::pair{"refresh", kRefresh}, {"mint", kMint}, {"exchange", kExchange}}) {
    for (const auto& c : cases) {
      answer_with(c.status, c.body);
      http::Client fresh = client();
      // The pointer difference gives the index of the row, which identifies it in a failure
      // message.
      EXPECT_EQ(call(fresh), c.expected) << name << " row " << (&c - cases);
    }
  }
}

// The two fields may come in any order and beside unknown ones. What counts is that both are
// present and are strings.
TEST_F(PlatformCallsTest, RefreshSessionReadsBothTokens) {
  answer_with(200, R"({"refreshToken":"r2","token":"t2","other":[1]})");
  http::Client c = client();
  auto tokens = refresh_session(c, "r1");
  ASSERT_TRUE(tokens.has_value());
  EXPECT_TRUE(tokens->token == "t2" && tokens->refresh_token == "r2");

  // Empty tokens pass at this level. A missing field, a number, a null or a top level that is not
  // an object does not.
  const struct {
    const char* body;
    const char* expected;
  } cases[] = {
      {R"({"token":"","refreshToken":""})", "ok"},
      {R"({"token":"t"})", "BadReply"},
      {R"({"refreshToken":"r"})", "BadReply"},
      {R"({"token":1,"refreshToken":"r"})", "BadReply"},
      {R"({"token":"t","refreshToken":null})", "BadReply"},
      {R"(["t","r"])", "BadReply"},
      {R"("t")", "BadReply"},
  };
  for (const auto& row : cases) {
    answer_with(200, row.body);
    http::Client fresh = client();
    EXPECT_EQ(kRefresh(fresh), row.expected) << "row " << (&row - cases);
  }
}

// The limit is inclusive: 16 ASCII characters pass and 15 fail. Eight times é is 16 bytes in UTF-8
// and passes, seven times is 14 and fails. The 19-digit number would be long enough, so it fails
// for its type alone.
TEST_F(PlatformCallsTest, MintTicketNeedsAStringOfAtLeastSixteenBytes) {
  answer_with(200, R"({"ticket":"0123456789abcdef"})");
  http::Client c = client();
  auto ticket = mint_ticket(c, "a");
  ASSERT_TRUE(ticket.has_value());
  EXPECT_TRUE(*ticket == "0123456789abcdef");

  const struct {
    const char* body;
    const char* expected;
  } cases[] = {
      {R"({"ticket":"0123456789abcde"})", "BadReply"},
      // Eight two-byte characters: bytes count, not characters.
      {R"({"ticket":"éééééééé"})", "ok"},
      {R"({"ticket":"ééééééé"})", "BadReply"},
      {R"({"ticket":1234567890123456789})", "BadReply"},
      {R"(["0123456789abcdef"])", "BadReply"},
      {R"({})", "BadReply"},
  };
  for (const auto& row : cases) {
    answer_with(200, row.body);
    http::Client fresh = client();
    EXPECT_EQ(kMint(fresh), row.expected) << "row " << (&row - cases);
  }
}

// The user id must be a string that is not empty, whereas the tokens may be empty, as the first
// two rows show side by side.
TEST_F(PlatformCallsTest, ExchangeTicketNeedsAUserIdAndBothTokens) {
  answer_with(200, R"({"user":{"id":"u-7","name":"x"},"token":"t","refreshToken":"r"})");
  http::Client c = client();
  auto session = exchange_ticket(c, "0123456789abcdef");
  ASSERT_TRUE(session.has_value());
  EXPECT_TRUE(session->user_id == "u-7" && session->token == "t" && session->refresh_token == "r");

  const struct {
    const char* body;
    const char* expected;
  } cases[] = {
      {R"({"user":{"id":"u"},"token":"","refreshToken":""})", "ok"},
      {R"({"user":{"id":""},"token":"t","refreshToken":"r"})", "BadReply"},
      {R"({"user":{"id":7},"token":"t","refreshToken":"r"})", "BadReply"},
      {R"({"user":"u","token":"t","refreshToken":"r"})", "BadReply"},
      {R"({"user":["u"],"token":"t","refreshToken":"r"})", "BadReply"},
      {R"({"token":"t","refreshToken":"r"})", "BadReply"},
      {R"({"user":{"id":"u"},"refreshToken":"r"})", "BadReply"},
      {R"({"user":{"id":"u"},"token":"t"})", "BadReply"},
  };
  for (const auto& row : cases) {
    answer_with(200, row.body);
    http::Client fresh = client();
    EXPECT_EQ(kExchange(fresh), row.expected) << "row " << (&row - cases);
  }
}

// The access token becomes part of a header line, where a line break would end the header early.
// The call therefore fails before anything reaches the server. The tab is the one control byte
// that is let through, and it arrives unchanged.
TEST_F(PlatformCallsTest, AControlByteInTheAccessTokenSendsNothing) {
  answer_with(200, kGoodReply);
  for (const char* token : {"acc\n", "a\rb", "\x01", "a\x7f"}) {
    http::Client c = client();
    EXPECT_EQ(outcome(mint_ticket(c, token)), "Unavailable");
  }
  EXPECT_EQ(server.arrivals(), 0u);

  http::Client c = client();
  EXPECT_EQ(outcome(mint_ticket(c, "a\tb")), "ok");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(header(requests[0], "Authorization") == "Bearer a\tb") << "the tab was not sent";
}

TEST_F(PlatformCallsTest, AnUntrustedCertificateIsUnavailable) {
  answer_with(200, kGoodReply);
  http::NetworkOverrides system_roots = server.overrides();
  // Without the CA file the server's certificate has no known issuer, while the connection is
  // still led to this server. The handshake fails, so no request arrives, and the failure counts
  // as unavailable rather than as a bad reply.
  system_roots.ca_file.reset();
  http::Client c = signin_http_client(system_roots);
  EXPECT_EQ(kRefresh(c), "Unavailable");
  EXPECT_EQ(server.arrivals(), 0u);
}

TEST_F(PlatformCallsTest, CallsFromSeveralThreadsAtOnceEachGetTheirReply) {
  answer_with(200, kGoodReply);
  constexpr int kThreads = 8;
  // Sized before the threads start, so each one writes to its own element and the vector never
  // reallocates under them. That is why no lock is needed.
  std::vector<std::string> results(kThreads);
  {
    // The threads join when this vector is destroyed at the end of the block, so every result is
    // complete before it is read below.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        http::Client c = client();
        // Each thread has a client of its own and makes three calls, which gives "okokok" per
        // thread and 3 × 8 = 24 requests in all.
        results[i] = kRefresh(c) + kMint(c) + kExchange(c);
      });
    }
  }
  for (const std::string& result : results) EXPECT_EQ(result, "okokok");
  EXPECT_EQ(server.requests().size(), 3u * kThreads);
}

TEST(SigninClientTest, HasTheSigninSettingsAndTheFallbackHasTheDefaults) {
  const http::ClientOptions options = signin_client_options();
  EXPECT_EQ(options.connect_timeout, 4s);
  EXPECT_EQ(options.head_timeout, 8s);
  EXPECT_EQ(options.body_timeout, 8s);
  EXPECT_EQ(options.user_agent, "TamvoDesktop-Signin/0.1.0");

  // The fallback differs in more than its numbers: it sets neither a connect timeout nor a user
  // agent.
  const http::ClientOptions fallback = fallback_client_options();
  EXPECT_EQ(fallback.connect_timeout, std::nullopt);
  EXPECT_EQ(fallback.head_timeout, 30s);
  EXPECT_EQ(fallback.user_agent, std::nullopt);
}

// The real deadlines, each its own test case so that they run side by side.
class SigninDeadlineTest : public ::testing::Test {
 protected:
  // Measured on the steady clock, so a change of the system time during these long waits cannot
  // distort the result.
  std::chrono::milliseconds time(const std::function<void()>& body) {
    const auto begin = Clock::now();
    body();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin);
  }
  HttpsTestServer server;
};

// The lower bound leaves 100 ms of tolerance below the 8 s limit. The upper bound is far below the
// server's 30 s, which shows that the client ended the wait.
TEST_F(SigninDeadlineTest, AServerThatNeverAnswersIsUnavailableAfterEightSeconds) {
  server.post("/api/auth/refresh", [&](const httplib::Request&, httplib::Response& reply) {
    server.hold(30s);
    reply.set_content(kGoodReply, "application/json");
  });
  server.start();
  http::Client c = signin_http_client(server.overrides());
  std::string result;
  const auto took = time([&] { result = kRefresh(c); });
  EXPECT_EQ(result, "Unavailable");
  EXPECT_GE(took, 7900ms);
  EXPECT_LT(took, 12s);
}

// The head arrives in time, so the body limit is the one that ends the call, and the kind is
// BadReply instead of Unavailable. 101 bytes at 100 ms apart need about 10 s; finishing sooner
// shows that the rest was not waited for.
TEST_F(SigninDeadlineTest, ABodyTrickledForTenSecondsIsABadReplyAfterEightSeconds) {
  server.post("/api/auth/refresh", [&](const httplib::Request&, httplib::Response& reply) {
    testing::trickle_body(reply, server, testing::json_string_of_size(101), 100ms);
  });
  server.start();
  http::Client c = signin_http_client(server.overrides());
  std::string result;
  const auto took = time([&] { result = kRefresh(c); });
  EXPECT_EQ(result, "BadReply");
  EXPECT_GE(took, 7900ms);
  EXPECT_LT(took, 10s);
}

TEST_F(SigninDeadlineTest, TheBodyDeadlineStartsOnlyOnceTheHeadIsIn) {
  // Head after 6 s, body after 3 s more: over 8 s in all, within each limit.
  const std::string body = R"({"token":"t","refreshToken":"r"})";
  server.post("/api/auth/refresh", [&](const httplib::Request&, httplib::Response& reply) {
    server.hold(6s);
    // The body has 32 bytes, so the integer division gives 93 ms per step and just under 3 s in
    // all. With the 6 s before the head that makes almost 9 s, which a single 8 s limit over the
    // whole call would cut off.
    testing::trickle_body(reply, server, body, std::chrono::milliseconds(3000 / body.size()));
  });
  server.start();
  http::Client c = signin_http_client(server.overrides());
  std::string result;
  const auto took = time([&] { result = kRefresh(c); });
  EXPECT_EQ(result, "ok");
  EXPECT_GE(took, 8500ms);
}

TEST(SigninConnectDeadlineTest, AConnectionThatNeverCompletesIsUnavailableAfterFourSeconds) {
  testing::FullBacklogListener listener;
  http::NetworkOverrides overrides;
  // The entry sends connections for port 443 of the production host to the listener's port on
  // loopback, so the client keeps its usual address.
  overrides.connect_to = {
      fmt::format("{}:443:127.0.0.1:{}", testing::platform_host(), listener.port())};
  http::Client c = signin_http_client(overrides);
  const auto begin = Clock::now();
  EXPECT_EQ(kRefresh(c), "Unavailable");
  const auto took = Clock::now() - begin;
  EXPECT_GE(took, 3900ms);
  // The bound lies below the 8 s head limit, so passing shows that the 4 s connect limit ended the
  // call.
  EXPECT_LT(took, 7500ms);
}

}  // namespace
}  // namespace tq::signin
