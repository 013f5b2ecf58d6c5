// The HTTPS client against a real TLS server on 127.0.0.1, reached under the
// production host name. Deadlines are passed in short here; the sign-in
// client's own values are tested with the sign-in calls.

#include "platform/http/client.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "demo/certificate_maker.h"
#include "tests/integration/http/full_backlog_listener.h"
#include "tests/integration/http/https_test_server.h"
#include "tests/integration/http/trickle.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tq/settings.h"

namespace tq::http {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::HttpsTestServer;

// The address is the production origin, so it is the connect_to entry of the overrides that leads
// a request to the loopback server.
const std::string kUrl = std::string(settings::kPlatformOrigin) + "/echo";

// The deadline tests build on these values: their lower bound of 1400 ms sits just under the 1500
// ms head and body limits, and the slow handler's 1 s wait must stay below the head limit. Change
// them together.
ClientOptions short_options(const NetworkOverrides& overrides) {
  ClientOptions options;
  options.connect_timeout = 2s;
  options.head_timeout = 1500ms;
  options.body_timeout = 1500ms;
  options.user_agent = "tq-test/1";
  options.overrides = overrides;
  return options;
}

Client make_client(ClientOptions options) {
  auto client = Client::make(std::move(options));
  EXPECT_TRUE(client.has_value());
  return std::move(*client);
}

class ClientTest : public ::testing::Test {
 protected:
  // Handlers are registered here but the server is not started, because a test may still add its
  // own handler and that has to happen before start().
  void SetUp() override {
    server.post("/echo", [](const httplib::Request& request, httplib::Response& reply) {
      reply.set_content(request.body, "application/json");
    });
    // The target is a route of this same server, so a client that followed the redirect would
    // reach /echo here.
    server.post("/moved", [](const httplib::Request&, httplib::Response& reply) {
      reply.set_redirect(std::string(settings::kPlatformOrigin) + "/echo", 302);
    });
  }
  void start() { server.start(); }

  HttpsTestServer server;
};

TEST_F(ClientTest, PostsTheBodyWithItsHeadersAndReadsTheReply) {
  start();
  Client client = make_client(short_options(server.overrides()));
  const std::vector<RequestHeader> headers = {{"X-Extra", "one two"}};
  auto reply = client.post_json(kUrl, R"({"a":1})", headers);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status(), 200);
  EXPECT_EQ(reply->read_body(), R"({"a":1})");

  // requests() returns a copy made under the server's lock, so the reference taken below points
  // into this local vector and stays valid.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/echo");
  EXPECT_EQ(request.body, R"({"a":1})");
  const auto header = [&](const char* name) {
    const auto found = request.headers.find(name);
    return found == request.headers.end() ? std::string("<none>") : found->second;
  };
  EXPECT_EQ(header("Content-Type"), "application/json");
  EXPECT_EQ(header("User-Agent"), "tq-test/1");
  EXPECT_EQ(header("X-Extra"), "one two");
  // The connect-to override changes only where the socket goes. The Host header still follows the
  // URL and carries no loopback port.
  EXPECT_EQ(header("Host"), testing::platform_host());
}

TEST_F(ClientTest, SendsNoUserAgentWhenNoneIsSet) {
  start();
  ClientOptions options = short_options(server.overrides());
  // An empty optional must leave the header out altogether, so the check below counts entries
  // instead of comparing a value.
  options.user_agent.reset();
  Client client = make_client(std::move(options));
  ASSERT_TRUE(client.post_json(kUrl, "{}").has_value());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].headers.count("User-Agent"), 0u);
}

TEST_F(ClientTest, ControlBytesInAHeaderValueSendNothing) {
  start();
  Client client = make_client(short_options(server.overrides()));
  // The list covers line breaks, NUL, the lowest and highest control bytes below space (0x01 and
  // 0x1f) and DEL. The NUL case passes its length of 3, as the plain constructor would stop after
  // "a".
  for (const std::string& value :
       {std::string("a\nb"), std::string("a\rb"), std::string("a\x01"), std::string("\x7f"),
        std::string("a\0b", 3), std::string("\x1f")}) {
    const std::vector<RequestHeader> headers = {{"Authorization", value, true}};
    auto reply = client.post_json(kUrl, "{}", headers);
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), SendError::InvalidRequest);
  }
  // Arrivals are counted before routing, so zero means that no request at all came through, not
  // merely that no handler matched.
  EXPECT_EQ(server.arrivals(), 0u);
}

TEST_F(ClientTest, TabAndBytesFrom128UpAreSentAsGiven) {
  start();
  Client client = make_client(short_options(server.overrides()));
  // Tab is the control byte that is allowed. The bytes c3 a9 form a valid UTF-8 character while ff
  // never occurs in UTF-8, so the value passes only if the client neither checks nor converts the
  // encoding.
  const std::string value = "Bearer a\tb\xc3\xa9\xff";
  const std::vector<RequestHeader> headers = {{"Authorization", value, true}};
  ASSERT_TRUE(client.post_json(kUrl, "{}", headers).has_value());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto found = requests[0].headers.find("Authorization");
  ASSERT_NE(found, requests[0].headers.end());
  EXPECT_TRUE(found->second == value) << "the value was changed on the way";
}

TEST_F(ClientTest, SensitiveValuesNeverReachTheTrace) {
  start();
  std::string trace;
  ClientOptions options = short_options(server.overrides());
  // The pieces are joined before the search, so a secret split over two calls would still be
  // found. The string is declared before the client and therefore outlives the callback's use of
  // it.
  options.trace = [&](std::string_view piece) { trace.append(piece); };
  Client client = make_client(std::move(options));
  // The third member marks a value as sensitive. X-Plain leaves it unset and serves as the
  // control: if the trace were empty, the checks for absent secrets would pass without proving
  // anything.
  const std::vector<RequestHeader> headers = {{"Authorization", "Bearer s3cr3t-value", true},
                                              {"X-Api-Key", "k3y-value", true},
                                              {"X-Plain", "plain-value"}};
  ASSERT_TRUE(client.post_json(kUrl, R"({"body":"b0dy-value"})", headers).has_value());
  EXPECT_NE(trace.find("X-Plain: plain-value"), std::string::npos);
  EXPECT_NE(trace.find("Authorization: [redacted]"), std::string::npos);
  EXPECT_NE(trace.find("X-Api-Key: [redacted]"), std::string::npos);
  // Checked with find so that a failure never prints the secret itself.
  EXPECT_TRUE(trace.find("s3cr3t") == std::string::npos) << "the Authorization value was traced";
  EXPECT_TRUE(trace.find("k3y-value") == std::string::npos) << "a sensitive value was traced";
  EXPECT_TRUE(trace.find("b0dy-value") == std::string::npos) << "a body was traced";
}

TEST_F(ClientTest, RedirectsAreNotFollowed) {
  start();
  Client client = make_client(short_options(server.overrides()));
  auto reply = client.post_json(std::string(settings::kPlatformOrigin) + "/moved", "{}");
  // A redirect counts as an ordinary reply: the send succeeds and the caller sees the 302.
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status(), 302);
  // Only POSTs that reach a handler are recorded. A redirect followed as a GET would therefore
  // show up in the status above, not in this count.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ClientTest, OnlyHttpsAddressesAreAccepted) {
  start();
  Client client = make_client(short_options(server.overrides()));
  // The URL names the port the server really listens on, so the refusal is about the scheme and
  // not about an unreachable address. The error must be InvalidRequest, not a failed connection.
  auto reply = client.post_json(fmt::format("http://127.0.0.1:{}/echo", server.port()), "{}");
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), SendError::InvalidRequest);
  EXPECT_EQ(server.arrivals(), 0u);
}

TEST_F(ClientTest, ProxyVariablesOfTheEnvironmentAreIgnored) {
  start();
  testing::ScopedEnv env;
  // The variables are set before the client is made, which covers reading them at construction as
  // well as at sending. A client that obeyed one would go to port 9 instead of the test server.
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    env.set(name, "http://127.0.0.1:9");
  }
  // An empty no_proxy exempts no host, so it cannot hide a proxy being used. The CA path does not
  // exist, so a client that took its roots from there could not verify the server.
  env.set("no_proxy", "").set("CURL_CA_BUNDLE", "/nonexistent");
  Client client = make_client(short_options(server.overrides()));
  auto reply = client.post_json(kUrl, "{}");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status(), 200);
}

TEST_F(ClientTest, ABodyOverTheLimitIsNotRead) {
  start();
  ClientOptions options = short_options(server.overrides());
  // The echoed body is 23 bytes long against a limit of 8. The send itself still succeeds, since
  // the limit is reported by read_body().
  options.max_body_bytes = 8;
  Client client = make_client(std::move(options));
  auto reply = client.post_json(kUrl, R"({"longer":"than eight"})");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->read_body(), std::unexpected(BodyError::TooLarge));
}

// Trust: our CA only through the overrides, and the name check is real.
TEST(ClientTrustTest, UntrustedOrMisnamedCertificatesFailTheHandshake) {
  HttpsTestServer trusted_name;
  trusted_name.post("/echo", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content("{}", "application/json");
  });
  trusted_name.start();
  // No handler is needed here, because the handshake must fail before any request is routed. Its
  // overrides trust its own CA, which leaves the name as the only thing wrong.
  HttpsTestServer other_name({"other.example"});
  other_name.start();
  testing::TempFolder unrelated_ca;
  // This CA signs a leaf for the right host name, but no server presents that leaf. Only the CA
  // file is used, as a root that did not sign the server's certificate.
  auto unrelated = demo::make_certificates(std::vector<std::string>{testing::platform_host()});
  ASSERT_TRUE(unrelated.has_value());
  ASSERT_TRUE(demo::write_certificates(*unrelated, unrelated_ca.path()).has_value());

  NetworkOverrides system_roots = trusted_name.overrides();
  // Only the CA is dropped. The connect-to entry stays, so this case still talks to the loopback
  // server.
  system_roots.ca_file.reset();
  const struct {
    const char* what;
    NetworkOverrides overrides;
  } cases[] = {
      {"the system roots", system_roots},
      {"an unrelated CA", trusted_name.overrides_trusting(unrelated_ca / demo::kCaFileName)},
      {"a leaf for another name", other_name.overrides()},
  };
  for (const auto& c : cases) {
    Client client = make_client(short_options(c.overrides));
    auto reply = client.post_json(kUrl, "{}");
    ASSERT_FALSE(reply.has_value()) << c.what;
    EXPECT_EQ(reply.error(), SendError::Tls) << c.what;
  }
  // An arrival is counted once an HTTP request has been read, which is after the handshake, so
  // zero shows that nothing was sent over a rejected connection.
  EXPECT_EQ(trusted_name.arrivals(), 0u);
  EXPECT_EQ(other_name.arrivals(), 0u);

  // Without this control, a server that failed every handshake would pass the loop above.
  Client client = make_client(short_options(trusted_name.overrides()));
  EXPECT_TRUE(client.post_json(kUrl, "{}").has_value()) << "the trusted case itself must work";
}

// Deadlines: the connect, head and body limits are separate.
class ClientDeadlineTest : public ClientTest {};

TEST_F(ClientDeadlineTest, ASilentServerEndsAtTheHeadDeadline) {
  server.post("/silent", [&](const httplib::Request&, httplib::Response& reply) {
    // The wait is far longer than the head limit and the 6 s bound below. It ends early when the
    // server is destroyed, so the test does not last 20 s.
    server.hold(20s);
    reply.set_content("{}", "application/json");
  });
  start();
  Client client = make_client(short_options(server.overrides()));
  const auto begin = Clock::now();
  auto reply = client.post_json(std::string(settings::kPlatformOrigin) + "/silent", "{}");
  const auto took = Clock::now() - begin;
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), SendError::HeadTimedOut);
  EXPECT_GE(took, 1400ms);
  EXPECT_LT(took, 6s);
}

TEST_F(ClientDeadlineTest, TheBodyHasItsOwnDeadlineFromTheStartOfReading) {
  // A body that takes 1.2 s, after a head that took 1 s: both within their
  // own 1.5 s limits though the whole exchange is longer than either.
  server.post("/slow", [&](const httplib::Request&, httplib::Response& reply) {
    server.hold(1s);
    // Seven bytes have six gaps, as the first byte is sent without a wait: 6 x 200 ms = 1.2 s.
    testing::trickle_body(reply, server, testing::json_string_of_size(7), 200ms);
  });
  start();
  Client client = make_client(short_options(server.overrides()));
  auto reply = client.post_json(std::string(settings::kPlatformOrigin) + "/slow", "{}");
  ASSERT_TRUE(reply.has_value());
  // Time spent by the caller before reading does not count against the body.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(reply->read_body(), testing::json_string_of_size(7));
}

TEST_F(ClientDeadlineTest, ATricklingBodyEndsAtTheBodyDeadline) {
  server.post("/trickle", [&](const httplib::Request&, httplib::Response& reply) {
    // The whole body would need 99 x 100 ms = 9.9 s. Bytes keep coming every 100 ms, so a limit
    // that restarted with each byte would not end the read; the deadline has to cover the body as
    // a whole.
    testing::trickle_body(reply, server, testing::json_string_of_size(100), 100ms);
  });
  start();
  Client client = make_client(short_options(server.overrides()));
  auto reply = client.post_json(std::string(settings::kPlatformOrigin) + "/trickle", "{}");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status(), 200);
  // The clock starts after the head has arrived, so the bounds below measure the body limit alone.
  const auto begin = Clock::now();
  EXPECT_EQ(reply->read_body(), std::unexpected(BodyError::TimedOut));
  const auto took = Clock::now() - begin;
  EXPECT_GE(took, 1400ms);
  EXPECT_LT(took, 6s);
}

TEST(ClientConnectTest, AConnectionThatNeverCompletesEndsAtTheConnectDeadline) {
  testing::FullBacklogListener listener;
  // No CA file is set, because the TCP connection never completes and no handshake begins.
  NetworkOverrides overrides;
  overrides.connect_to = {
      fmt::format("{}:443:127.0.0.1:{}", testing::platform_host(), listener.port())};
  ClientOptions options = short_options(overrides);
  options.connect_timeout = 1s;
  // Raised above the 6 s bound below, so that only the 1 s connect limit can end the attempt in
  // time.
  options.head_timeout = 10s;
  Client client = make_client(std::move(options));
  const auto begin = Clock::now();
  auto reply = client.post_json(kUrl, "{}");
  const auto took = Clock::now() - begin;
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), SendError::ConnectTimedOut);
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 6s);
}

}  // namespace
}  // namespace tq::http
