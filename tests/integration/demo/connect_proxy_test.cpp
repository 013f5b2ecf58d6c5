// The CONNECT proxy: demo hosts reach the platform with TLS end to end
// under their own names; every other host, port and method is refused.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/integration/demo/platform_fixture.h"

namespace tq::testing {
namespace {

// Starts the demo platform with its CONNECT proxy and reaches the proxy in two ways: with curl,
// which runs TLS through the tunnel, and with hand-written request heads on a plain socket for
// input curl would not send. Refusals are read from the CONNECT status, and the platform's log
// shows what got through. SetUp starts a platform for every test; two tests reset platform_
// themselves, one to try other host lists and one to watch the shutdown.
class ConnectProxyTest : public PlatformTest {
 protected:
  void SetUp() override {
    start({.port = 0, .hosts = {}, .with_proxy = true, .start_down = false});
  }

  CurlResult through_proxy(const std::string& url) {
    CurlRequest r;
    r.url = url;
    r.ca_file = ca_file_;
    // The port is chosen when the platform starts, so it is asked for on every call instead of
    // being kept.
    r.proxy = "http://127.0.0.1:" + std::to_string(*platform().proxy_port());
    return perform(r);
  }

  // Sends `head` to the proxy on a plain socket and returns what it answers
  // before closing (or the first 200 head of a tunnel).
  std::string raw_exchange(const std::string& head) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(*platform().proxy_port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // MSG_NOSIGNAL makes a send to a closed connection fail with an error instead of ending the
    // test program with SIGPIPE.
    EXPECT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(head.size()));
    std::string answer;
    char buffer[512];
    ssize_t n;
    // A granted tunnel stays open after its head, so reading has to stop at the blank line;
    // otherwise it ends when the proxy closes.
    while (answer.find("\r\n\r\n") == std::string::npos &&
           (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
      answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    // Only the status line is returned. If the proxy closed without a word, the result is an empty
    // string.
    return answer.substr(0, answer.find("\r\n"));
  }
};

TEST_F(ConnectProxyTest, TunnelsTheDemoHostsToThePlatform) {
  for (const char* url :
       {"https://app.tamvo.example/app/tessolin", "https://qeno.tamvo.example/app/tessolin"}) {
    auto reply = through_proxy(url);
    EXPECT_EQ(reply.code, CURLE_OK) << url << ": " << curl_easy_strerror(reply.code);
    EXPECT_EQ(reply.connect_status, 200) << url;
    EXPECT_EQ(reply.status, 200) << url;
  }
  // The proxy logs the CONNECT before the request inside the tunnel reaches the platform, so the
  // first URL accounts for entries 0 and 1.
  auto entries = platform().log().entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0]["kind"], "connect");
  EXPECT_EQ(entries[0]["host"], "app.tamvo.example");
  EXPECT_EQ(entries[0]["allowed"], true);
  EXPECT_EQ(entries[1]["kind"], "https");
  EXPECT_EQ(entries[1]["host"], "app.tamvo.example");
}

TEST_F(ConnectProxyTest, RefusesOtherHostsAndPorts) {
  // In turn: a foreign host, the platform's domain as a mere prefix, an allowed host on another
  // port, a bare address, and a subdomain that is not on the list.
  for (const char* url :
       {"https://example.com/", "https://tamvo.example.evil.example/",
        "https://app.tamvo.example:8443/", "https://127.0.0.1/", "https://other.tamvo.example/"}) {
    auto reply = through_proxy(url);
    EXPECT_NE(reply.code, CURLE_OK) << url;
    EXPECT_EQ(reply.connect_status, 403) << url;
  }
  // Nothing but refused CONNECTs may be logged; an "https" entry would mean that a request got
  // through.
  for (const auto& entry : platform().log().entries()) {
    EXPECT_EQ(entry["kind"], "connect");
    EXPECT_EQ(entry["allowed"], false);
  }
}

TEST_F(ConnectProxyTest, RefusesOtherMethodsAndMalformedRequests) {
  CurlRequest plain;
  plain.url = "http://app.tamvo.example/";
  plain.proxy = "http://127.0.0.1:" + std::to_string(*platform().proxy_port());
  // For an http URL curl sends the proxy a plain GET instead of a CONNECT, hence 405.
  EXPECT_EQ(perform(plain).status, 405);

  // Three malformed heads: no port, a port that is not a number, and a request line without the
  // HTTP version.
  EXPECT_EQ(raw_exchange("CONNECT app.tamvo.example HTTP/1.1\r\n\r\n"), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(raw_exchange("CONNECT app.tamvo.example:x HTTP/1.1\r\n\r\n"),
            "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(raw_exchange("CONNECT app.tamvo.example:443\r\n\r\n"), "HTTP/1.1 400 Bad Request");
  // An endless head is cut off, not buffered.
  EXPECT_EQ(raw_exchange("CONNECT " + std::string(20000, 'a')), "");
  // Host names are matched without regard to case.
  EXPECT_EQ(raw_exchange("CONNECT APP.Tamvo.Example:443 HTTP/1.1\r\n\r\n"),
            "HTTP/1.1 200 Connection Established");
}

TEST_F(ConnectProxyTest, AnsweredHostsAreUnderThePlatformDomain) {
  platform_.reset();
  // None of these lies under the domain: two only resemble it, "xtamvo.example" lacks the dot
  // before it, and ".tamvo.example" has an empty label. The platform refuses to start with such a
  // host.
  for (const char* host :
       {"example.com", "tamvo.example.com", "xtamvo.example", ".tamvo.example"}) {
    auto started = demo::DemoPlatform::start(
        {.port = 0, .hosts = {host}, .with_proxy = true, .start_down = false});
    EXPECT_FALSE(started) << host;
  }
  // A given host list replaces the default one: the extra host is answered, and app.tamvo.example,
  // allowed in the other tests, now gets 403.
  start({.port = 0, .hosts = {"extra.tamvo.example"}, .with_proxy = true, .start_down = false});
  EXPECT_EQ(through_proxy("https://extra.tamvo.example/app/tessolin").status, 200);
  EXPECT_EQ(through_proxy("https://app.tamvo.example/").connect_status, 403);
}

TEST_F(ConnectProxyTest, APlatformDownIsABadGateway) {
  ASSERT_TRUE(platform().set_down(true));
  auto reply = through_proxy("https://app.tamvo.example/");
  // The host is allowed, so the answer is 502 for an unreachable platform and not the 403 of a
  // refusal.
  EXPECT_EQ(reply.connect_status, 502);
}

TEST_F(ConnectProxyTest, StopsWithATunnelStillOpen) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(*platform().proxy_port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::string head = "CONNECT app.tamvo.example:443 HTTP/1.1\r\n\r\n";
  ASSERT_GT(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), 0);
  char buffer[64];
  // Waiting for the proxy's answer makes sure the tunnel stands before the platform is destroyed.
  ASSERT_GT(::recv(fd, buffer, sizeof buffer, 0), 0);
  // Has to return although this side keeps its socket open; a shutdown that waited for the client
  // would hang here.
  platform_.reset();
  // The proxy closed its side of the tunnel.
  EXPECT_EQ(::recv(fd, buffer, sizeof buffer, 0), 0);
  ::close(fd);
}

}  // namespace
}  // namespace tq::testing
