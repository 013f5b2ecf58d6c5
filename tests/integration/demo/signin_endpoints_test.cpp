// The shell's own sign-in calls against the demo platform over real TLS.
#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "shared-signin/src/net/platform_calls.h"
#include "tests/integration/demo/platform_fixture.h"

namespace tq::testing {
namespace {

using signin::NetError;

// Drives the shell's sign-in functions against a live demo platform, from refresh to logout, and
// reads the platform's log to see what was sent and how it was decided. Each call feeds the next:
// a refresh token buys an access token and a new refresh token, the access token mints a ticket,
// and the ticket buys a session. Refresh tokens and tickets work once, so the order of calls
// matters. A switch set on the platform replaces an endpoint's answer until it is changed or
// cleared.
class SigninEndpointsTest : public PlatformTest {
 protected:
  http::Client client() { return signin::signin_http_client(overrides()); }

  // The log entries of HTTPS requests to `path`.
  std::vector<nlohmann::json> logged(const std::string& path) {
    std::vector<nlohmann::json> out;
    // Entries keep the order of the log, so the first one returned is the earliest call to the
    // path and the last one the latest.
    for (const auto& entry : platform().log().entries())
      if (entry["kind"] == "https" && entry["path"] == path) out.push_back(entry);
    return out;
  }
};

TEST_F(SigninEndpointsTest, RefreshMintExchangeAndLogoutFollowTheAccount) {
  // The account hands out the token directly, so no sign-in page is needed to begin.
  const std::string stored = platform().account().issue_refresh_token();

  auto c = client();
  auto refreshed = signin::refresh_session(c, stored);
  ASSERT_TRUE(refreshed);
  EXPECT_NE(refreshed->refresh_token, stored);
  // Refresh tokens rotate: the old one is spent.
  EXPECT_EQ(signin::refresh_session(c, stored).error(), NetError::Refused);

  auto ticket = signin::mint_ticket(c, refreshed->token);
  ASSERT_TRUE(ticket);
  EXPECT_GE(ticket->size(), 16u);
  EXPECT_EQ(signin::mint_ticket(c, "at-not-a-token").error(), NetError::Refused);

  // The exchange yields a session with its own pair of tokens, apart from the one that minted the
  // ticket.
  auto session = signin::exchange_ticket(c, *ticket);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->user_id, demo::kDemoUserId);
  EXPECT_FALSE(session->token.empty());
  // A ticket is good once.
  EXPECT_EQ(signin::exchange_ticket(c, *ticket).error(), NetError::Refused);

  // Logs out with the session bought by the ticket. The token from the first refresh has not been
  // spent, so its refusal at the end can only come from this logout and not from rotation.
  signin::post_logout(c, session->refresh_token);
  ASSERT_EQ(logged("/api/auth/logout").size(), 1u);
  EXPECT_EQ(logged("/api/auth/logout")[0]["outcome"], "ok-everywhere");
  // Everywhere: every other session of the account ends too.
  EXPECT_EQ(signin::refresh_session(c, refreshed->refresh_token).error(), NetError::Refused);
}

TEST_F(SigninEndpointsTest, LogShowsTheRequestShapesAndNoSecret) {
  const std::string stored = platform().account().issue_refresh_token();
  auto c = client();
  auto refreshed = signin::refresh_session(c, stored);
  ASSERT_TRUE(refreshed);
  auto ticket = signin::mint_ticket(c, refreshed->token);
  ASSERT_TRUE(ticket);
  auto session = signin::exchange_ticket(c, *ticket);
  ASSERT_TRUE(session);
  signin::post_logout(c, session->refresh_token);

  auto refresh = logged("/api/auth/refresh").at(0);
  EXPECT_EQ(refresh["method"], "POST");
  EXPECT_EQ(refresh["host"], "app.tamvo.example");
  EXPECT_EQ(refresh["status"], 200);
  EXPECT_EQ(refresh["headers"]["User-Agent"], signin::kSigninUserAgent);
  EXPECT_EQ(refresh["headers"]["Content-Type"], "application/json");
  // The log describes a body by its shape: "string(43)" means a string of 43 characters, and the
  // value itself is left out.
  EXPECT_EQ(refresh["body"], nlohmann::json::parse(R"j({"kind": "json", "compact": true,
      "type": "object", "members": [["refreshToken", "string(43)"]]})j"));

  auto mint = logged("/api/sso/ticket").at(0);
  // The expected text is built from the real token's length, so a token of 40 characters must be
  // logged as "Bearer <40 bytes>".
  EXPECT_EQ(mint["headers"]["Authorization"],
            "Bearer <" + std::to_string(refreshed->token.size()) + " bytes>");
  // Twelve characters is the length of a panel name such as "qeno-desktop".
  EXPECT_EQ(mint["body"]["members"], nlohmann::json::parse(R"j([["panel", "string(12)"]])j"));

  auto logout = logged("/api/auth/logout").at(0);
  // A boolean is logged with its value, while the token shows only its length.
  EXPECT_EQ(logout["body"]["members"],
            nlohmann::json::parse(R"j([["everywhere", "true"], ["refreshToken", "string(43)"]])j"));

  // The whole log is searched as one text, so a token is found wherever it turns up: in a header,
  // a body or a query. The list covers each token and ticket handed out in this test.
  const std::string dump = platform().log().entries().dump();
  for (const auto& secret : {stored, refreshed->token, refreshed->refresh_token, *ticket,
                             session->token, session->refresh_token}) {
    EXPECT_EQ(dump.find(secret), std::string::npos) << "a secret is in the log";
  }
}

TEST_F(SigninEndpointsTest, MalformedBodiesAreBadRequests) {
  struct Case {
    const char* path;
    const char* body;
  };
  // The bodies are, in order, empty, an array in place of an object, a number in place of a
  // string, and two objects that lack a member the call needs.
  for (const Case& c : {Case{"/api/auth/refresh", ""}, Case{"/api/auth/refresh", "[1]"},
                        Case{"/api/auth/refresh", R"({"refreshToken": 7})"},
                        Case{"/api/sso/client-session", R"({"tickets": "x"})"},
                        Case{"/api/auth/logout", R"({"everywhere": true})"}}) {
    auto reply = post(c.path, c.body);
    // A failed transfer would leave the status at 0; this check tells such a failure apart from a
    // wrong answer by the server.
    EXPECT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.status, 400) << c.path << " " << c.body;
  }
  // The ticket call checks the bearer before the body.
  EXPECT_EQ(post("/api/sso/ticket", R"({"panel": "qeno-desktop"})").status, 401);
}

TEST_F(SigninEndpointsTest, SwitchesRefuseFailAndHangAnEndpoint) {
  const std::string token = platform().account().issue_refresh_token();
  // Setting a path again replaces its earlier mode, so the three modes are tried one after another
  // without clearing.
  platform().switches().set("/api/auth/refresh", demo::SwitchMode::Refuse);
  auto c = client();
  EXPECT_EQ(signin::refresh_session(c, token).error(), NetError::Refused);
  platform().switches().set("/api/auth/refresh", demo::SwitchMode::Fail);
  // The client keeps the two failures apart: a refusal means the token was turned down, while a
  // server error or a missing answer means the platform is unavailable.
  EXPECT_EQ(signin::refresh_session(c, token).error(), NetError::Unavailable);

  // A hung endpoint never sends a head; the client's head deadline ends the call.
  platform().switches().set("/api/auth/refresh", demo::SwitchMode::Hang);
  auto options = signin::signin_client_options(overrides());
  // The deadline is cut to 300 ms so that the hung call ends soon; the other options stay as the
  // shell sets them.
  options.head_timeout = std::chrono::milliseconds(300);
  auto short_client = http::Client::make(options);
  ASSERT_TRUE(short_client);
  EXPECT_EQ(signin::refresh_session(*short_client, token).error(), NetError::Unavailable);

  // Other endpoints are untouched, and the token was never spent.
  EXPECT_EQ(get("/app/tessolin").status, 200);
  platform().switches().clear();
  // The same token went through all three switches, so this success shows that none of them used
  // it up.
  EXPECT_TRUE(signin::refresh_session(c, token));

  auto outcomes = nlohmann::json::array();
  for (const auto& entry : logged("/api/auth/refresh")) outcomes.push_back(entry["outcome"]);
  EXPECT_EQ(outcomes.at(0), "switch-refuse");
  EXPECT_EQ(outcomes.at(1), "switch-fail");
  // The last entry is read with back, so the check does not depend on how many entries the hung
  // call leaves in between.
  EXPECT_EQ(outcomes.back(), "ok");
}

TEST_F(SigninEndpointsTest, AReleasedHungRequestDoesNothing) {
  const std::string token = platform().account().issue_refresh_token();
  platform().switches().set("/api/auth/refresh", demo::SwitchMode::Hang);
  CurlResult reply;
  // The post blocks until the endpoint is released, so it runs on its own thread, and reply is
  // read only after the join.
  std::thread waiting([&] {
    reply = post("/api/auth/refresh", nlohmann::json{{"refreshToken", token}}.dump());
  });
  // The request is held once its log entry is there.
  for (int i = 0; i < 500 && platform().log().entries().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Leaving Hang releases the held request. It is answered with 503 and not processed late, since
  // that would spend the token behind the caller's back.
  platform().switches().set("/api/auth/refresh", demo::SwitchMode::Normal);
  waiting.join();
  EXPECT_EQ(reply.code, CURLE_OK);
  EXPECT_EQ(reply.status, 503);
  auto c = client();
  // Tokens rotate on use, so a refresh with the same one works only if the released request left
  // it alone.
  EXPECT_TRUE(signin::refresh_session(c, token)) << "the released request spent the token";
}

TEST_F(SigninEndpointsTest, ARefreshTokenSetForNextIsHandedOutOnce) {
  const std::string token = platform().account().issue_refresh_token();
  // The value set here takes the place of the token the next refresh would make, which lets a test
  // hand the client a token of odd form.
  platform().account().set_next_refresh_token("bad token with spaces");
  auto c = client();
  auto first = signin::refresh_session(c, token);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->refresh_token, "bad token with spaces");
  // The odd token is still a working one: it refreshes once more, and the token after it is an
  // ordinary one again because the set value was used up.
  auto second = signin::refresh_session(c, first->refresh_token);
  ASSERT_TRUE(second);
  EXPECT_NE(second->refresh_token, "bad token with spaces");
}

}  // namespace
}  // namespace tq::testing
