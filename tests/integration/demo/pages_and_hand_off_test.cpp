// The panel pages, the hand-off address and the page's own sign-in, the
// report sink, and the platform going down and coming back.
#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "demo/signin_routes.h"
#include "shared-signin/src/net/platform_calls.h"
#include "shared-signin/src/url/hand_off_address.h"
#include "tests/integration/demo/platform_fixture.h"

namespace tq::testing {
namespace {

// Runs HTTP requests against a demo platform set up afresh for each test and checks its pages, the
// trade of a ticket for a cookie session, redirect cleaning, the request log, the report sink and
// an outage. Tests get a ticket through the shell's own sign-in calls, spend it at the session
// address, then send the returned cookie to the me endpoint to see whether the session lives. The
// requests of one test share one platform, so log positions and switch states depend on the calls
// made earlier in that test.
class PagesTest : public PlatformTest {
 protected:
  // A ticket as the shell mints it at start-up: from a refreshed session.
  std::string fresh_ticket() {
    auto client = signin::signin_http_client(overrides());
    auto tokens = signin::refresh_session(client, platform().account().issue_refresh_token());
    EXPECT_TRUE(tokens);
    // A failed refresh is recorded by the EXPECT above but does not stop the helper, so an empty
    // token stands in here and the empty result is never dereferenced.
    auto ticket = signin::mint_ticket(client, tokens ? tokens->token : "");
    EXPECT_TRUE(ticket);
    return ticket.value_or("");
  }

  static std::string session_cookie(const CurlResult& reply) {
    auto cookie = reply.header("Set-Cookie");
    // A Cookie request header wants just the name and value, so the attributes are cut: "a=1;
    // Secure" gives "a=1". With no semicolon find returns npos and the whole text is kept, and a
    // missing header gives an empty string.
    return cookie.substr(0, cookie.find(';'));
  }

  nlohmann::json me(const std::string& cookie) {
    auto reply = get("/api/demo/me", {"Cookie: " + cookie});
    EXPECT_EQ(reply.status, 200);
    // With exceptions off, a body that is not JSON becomes a discarded value and the caller's
    // comparison fails, instead of a throw ending the test.
    return nlohmann::json::parse(reply.body, nullptr, false);
  }
};

TEST_F(PagesTest, ServesThePanelItsScriptAndTheLauncher) {
  for (const char* path : {"/app/tessolin", "/app/tessolin?standalone=1&sv=1.0.0.14", "/"}) {
    auto reply = get(path);
    EXPECT_EQ(reply.status, 200) << path;
    EXPECT_EQ(reply.header("Content-Type"), "text/html; charset=utf-8") << path;
  }
  auto script = get("/app/tessolin/assets/panel.js");
  EXPECT_EQ(script.header("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_NE(script.body.find("__TQ_SHELL__"), std::string::npos);
  EXPECT_EQ(get("/nothing/here").status, 404);
  // Every demo host reaches the same server under its own name.
  EXPECT_EQ(get("https://qeno.tamvo.example/app/tessolin").status, 200);
}

TEST_F(PagesTest, APagePutUpAtRunTimeWinsOverTheEmbeddedOne) {
  platform().pages().put("/app/tessolin/scenario", {"text/html; charset=utf-8", "<p>s</p>"});
  // The panel's path is already served without any put, so this call shows replacement, while the
  // one before it shows a new path.
  platform().pages().put("/app/tessolin", {"text/html; charset=utf-8", "<p>replaced</p>"});
  EXPECT_EQ(get("/app/tessolin/scenario").body, "<p>s</p>");
  EXPECT_EQ(get("/app/tessolin").body, "<p>replaced</p>");
}

TEST_F(PagesTest, HandOffSignsThePageInAndRedirectsToNext) {
  const std::string ticket = fresh_ticket();
  const std::string address = signin::session_url(
      ticket, signin::sanitize_next(std::string(kApp) + "/app/tessolin?standalone=1&sv=1.0.0.14"));
  auto reply = get(address);
  EXPECT_EQ(reply.status, 302);
  // The full address went in and only path and query come back. The log entry checked below
  // already holds the short form, so the origin is dropped before the request is sent.
  EXPECT_EQ(reply.header("Location"), "/app/tessolin?standalone=1&sv=1.0.0.14");
  const std::string cookie = session_cookie(reply);
  ASSERT_TRUE(cookie.starts_with(std::string(demo::kSessionCookie) + "="));
  EXPECT_NE(reply.header("Set-Cookie").find("Secure; HttpOnly"), std::string::npos);

  auto signed_in = me(cookie);
  EXPECT_EQ(signed_in["signed_in"], true);
  EXPECT_EQ(signed_in["user"], demo::kDemoUserId);

  // The ticket is spent: a second hand-off lands signed out.
  auto again = get(address);
  EXPECT_EQ(again.status, 302);
  // The redirect is the same as for a good ticket; the missing cookie is the only sign in the
  // reply that the ticket was not accepted.
  EXPECT_EQ(again.header("Set-Cookie"), "");

  auto entries = platform().log().entries();
  // Both hand-offs are logged under this path, and find_if stops at the earlier one, which is the
  // one that signed in.
  auto first = std::find_if(entries.begin(), entries.end(),
                            [](const auto& e) { return e["path"] == "/api/sso/session"; });
  ASSERT_NE(first, entries.end());
  EXPECT_EQ((*first)["outcome"], "signed-in");
  // The query is logged as name and value pairs, with the ticket's value replaced by its length in
  // bytes.
  EXPECT_EQ((*first)["query"], nlohmann::json::parse(
                                   R"([["next", "/app/tessolin?standalone=1&sv=1.0.0.14"],
                                       ["ticket", "<43 bytes>"]])"));
  EXPECT_EQ(entries.dump().find(ticket), std::string::npos);
}

TEST_F(PagesTest, HandOffNeverRedirectsOffSite) {
  struct Case {
    const char* next;
    const char* location;
  };
  // Browsers read "//host" as another site and treat a backslash like a slash, so both forms must
  // fall back to "/". A same-site path keeps its fragment, and bytes not allowed in a header
  // address are percent-encoded: the space becomes %20 and 0x7f becomes %7F.
  for (const Case& c : {Case{"/app/tessolin#x", "/app/tessolin#x"}, Case{"//evil.example/", "/"},
                        Case{"/\\evil.example/", "/"}, Case{"https://evil.example/", "/"},
                        Case{"", "/"}, Case{"/a b\x7f", "/a%20b%7F"}}) {
    EXPECT_EQ(demo::same_site_redirect(c.next), c.location) << c.next;
  }
}

TEST_F(PagesTest, ThePagesOwnSignInAndSignOut) {
  EXPECT_EQ(me("")["signed_in"], false);
  auto signin = post("/api/demo/signin", "{}");
  ASSERT_EQ(signin.status, 200);
  const std::string cookie = session_cookie(signin);
  auto state = me(cookie);
  ASSERT_EQ(state["signed_in"], true);

  // The page's access token mints a ticket, as tamvo_signin_share needs.
  auto client = signin::signin_http_client(overrides());
  EXPECT_TRUE(signin::mint_ticket(client, state["token"].get<std::string>()));

  EXPECT_EQ(post("/api/demo/signout", "{}", {"Cookie: " + cookie}).status, 200);
  EXPECT_EQ(me(cookie)["signed_in"], false);
}

TEST_F(PagesTest, SignOutEverywhereEndsThePageSession) {
  auto signin = post("/api/demo/signin", "{}");
  const std::string cookie = session_cookie(signin);
  auto client = signin::signin_http_client(overrides());
  // The refresh token is a fresh one from the account, not the page's own, so the page session can
  // only end because the logout covers the whole account.
  signin::post_logout(client, platform().account().issue_refresh_token());
  EXPECT_EQ(me(cookie)["signed_in"], false);
}

TEST_F(PagesTest, LogKeepsCookieNamesAndNoRefererQuery) {
  get("/app/tessolin", {"Cookie: tamvo_session=secret-id; theme=dark",
                        "Referer: https://app.tamvo.example/api/sso/session?ticket=secret-t",
                        "Authorization: Basic c2VjcmV0"});
  // SetUp sends no request, so entry 0 is the get above.
  auto entry = platform().log().entries().at(0);
  EXPECT_EQ(entry["headers"]["Cookie"], nlohmann::json::parse(R"(["tamvo_session", "theme"])"));
  EXPECT_EQ(entry["headers"]["Referer"], "https://app.tamvo.example/api/sso/session?…");
  // "Basic " is 6 characters and the value after it 8, which gives 14.
  EXPECT_EQ(entry["headers"]["Authorization"], "<14 bytes>");
  EXPECT_EQ(entry.dump().find("secret"), std::string::npos);
}

TEST_F(PagesTest, ReportsFromPagesAreKept) {
  auto reply = post(demo::kReportPath, R"({"page":"panel","boot_lang":"fa"})",
                    {"Content-Type: application/json", "Origin: https://app.tamvo.example"});
  EXPECT_EQ(reply.status, 204);
  post(demo::kReportPath, "not json", {"Content-Type: text/plain"});
  auto reports = platform().reports().wait_for(2, std::chrono::seconds(5));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0]["origin"], "https://app.tamvo.example");
  EXPECT_EQ(reports[0]["body"]["boot_lang"], "fa");
  // The second post sent no Origin header, yet its report is filed under the origin of the host it
  // was sent to.
  EXPECT_EQ(reports[1]["origin"], "https://app.tamvo.example");
  EXPECT_EQ(reports[1]["body"], "not json");
}

TEST_F(PagesTest, DownRefusesConnectionsAndUpServesOnTheSamePort) {
  const int port = platform().port();
  // A hanging endpoint keeps one request open, so the platform goes down with a request in flight.
  platform().switches().set("/api/sso/session", demo::SwitchMode::Hang);
  CurlResult hung;
  std::thread waiting([&] { hung = get("/api/sso/session?ticket=x&next=/"); });
  // Waits up to 500 times 10 ms, 5 seconds, for the log entry that shows the request has arrived.
  // Going down earlier could refuse the connection, and the status would then not be 503.
  for (int i = 0; i < 500 && platform().log().entries().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  ASSERT_TRUE(platform().set_down(true));
  // The thread writes hung, so it must be joined before hung is read.
  waiting.join();
  EXPECT_EQ(hung.status, 503);
  EXPECT_TRUE(platform().down());
  EXPECT_EQ(get("/app/tessolin").code, CURLE_COULDNT_CONNECT);

  ASSERT_TRUE(platform().set_down(false));
  EXPECT_EQ(platform().port(), port);
  EXPECT_EQ(get("/app/tessolin").status, 200);
  // Switches outlive the outage.
  EXPECT_EQ(platform().switches().mode_for("/api/sso/session"), demo::SwitchMode::Hang);
}

TEST_F(PagesTest, StartsDownWhenAsked) {
  // Replaces the platform SetUp has already started. Its port is known even while it is down,
  // since get builds its mapping from it.
  start({.port = 0, .hosts = {}, .with_proxy = false, .start_down = true});
  EXPECT_EQ(get("/app/tessolin").code, CURLE_COULDNT_CONNECT);
  ASSERT_TRUE(platform().set_down(false));
  EXPECT_EQ(get("/app/tessolin").status, 200);
}

}  // namespace
}  // namespace tq::testing
