// The demo platform: an HTTPS server on 127.0.0.1 that stands in for the
// Tamvo platform under the demo hosts, with a leaf certificate it makes for
// them, the panel and launcher pages, the sign-in endpoints and the hand-off
// over one in-memory account, and, when asked, the CONNECT proxy that sends
// the demo hosts to it.
//
// For tests: switches that refuse, fail or hang an endpoint, the platform
// going down and coming back on the same port, a log of every request
// received (and every CONNECT), and the reports that scenario pages post to
// "/__demo/report".
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/account.h"
#include "demo/certificate_maker.h"
#include "demo/panel_page.h"
#include "demo/report_sink.h"
#include "demo/request_log.h"
#include "demo/switches.h"

namespace tq::demo {

inline constexpr char kReportPath[] = "/__demo/report";

struct PlatformOptions {
  // 0: a free port, kept for the platform's lifetime (also across down and up).
  int port = 0;
  // Empty: default_demo_hosts(). Each must be under PLATFORM_DOMAIN.
  std::vector<std::string> hosts;
  // Also run the CONNECT proxy, on a free loopback port.
  bool with_proxy = false;
  // Start with the HTTPS listener closed.
  bool start_down = false;
};

class DemoPlatform {
 public:
  // Also sets SIGPIPE to be ignored when it has its default action: a
  // server's write to a client that hung up must not end the process.
  static std::expected<std::unique_ptr<DemoPlatform>, std::string> start(PlatformOptions options);

  // Releases hung requests, closes the proxy and the server, waits for their threads.
  ~DemoPlatform();
  DemoPlatform(const DemoPlatform&) = delete;
  DemoPlatform& operator=(const DemoPlatform&) = delete;

  int port() const;
  std::optional<int> proxy_port() const;
  const std::vector<std::string>& hosts() const;
  // ca_pem is what a client trusts; leaf_pem is what a pinning client pins.
  const Certificates& certificates() const;

  Account& account();
  Switches& switches();
  RequestLog& log();
  ReportSink& reports();
  PageTable& pages();

  // Down closes the HTTPS listener (new connections are refused, hung
  // requests are released); up listens again on the same port.
  std::expected<void, std::string> set_down(bool down);
  bool down() const;

 private:
  struct State;
  explicit DemoPlatform(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tq::demo
