// The demo platform's control interface for tests and scripts that run it
// as a program: plain HTTP on 127.0.0.1, on its own port so that it still
// answers while the platform is down. JSON in and out; a POST carries a
// body ({} will do), as the server refuses one without a length:
//   GET  /__demo/log                      every request received, oldest first
//   POST /__demo/log/clear
//   GET  /__demo/reports[?count=N&timeout_ms=T]  waits for N reports, at most T ms
//   POST /__demo/reports/clear
//   GET  /__demo/switches                 {"down", "endpoints": {path: mode}}
//   POST /__demo/switches                 {"path", "mode": "normal"|"refuse"|"fail"|"hang"}
//   POST /__demo/switches/clear
//   POST /__demo/down, POST /__demo/up
//   POST /__demo/refresh-token            {} issues one, {"token"} registers that text;
//                                          answers {"refreshToken"}
//   POST /__demo/next-refresh-token       {"token"}: the next one handed out
//   POST /__demo/pages                    {"path", "body", "content_type"?}
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "demo/demo_platform.h"

namespace tq::demo {

// Ends the platform's report waits when it stops, so it must not outlive
// the platform.
class ControlServer {
 public:
  // `port` 0: a free port.
  static std::expected<std::unique_ptr<ControlServer>, std::string> start(DemoPlatform& platform,
                                                                          int port = 0);
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  int port() const;

 private:
  struct State;
  explicit ControlServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tq::demo
