// A demo platform started in the test process, with its CA in a file and
// requests to the demo hosts sent to its port.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "demo/demo_platform.h"
#include "platform/http/client_options.h"
#include "tests/integration/demo/curl_request.h"
#include "tests/support/temp_folder.h"

namespace tq::testing {

// Starts a demo platform inside the test process and aims curl and sign-in requests at it. The
// start method writes the platform's CA to a file, and request and overrides hand out that file
// with a mapping to the current port, so real host names and certificate checks work against
// 127.0.0.1.
inline constexpr char kApp[] = "https://app.tamvo.example";

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }

  void start(demo::PlatformOptions options) {
    // The old platform goes first, so a fixed port it held can be taken again.
    platform_.reset();
    auto started = demo::DemoPlatform::start(std::move(options));
    ASSERT_TRUE(started) << started.error();
    platform_ = std::move(*started);
    ca_file_ = (folder_ / "ca.pem").string();
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // request reads it.
    std::ofstream(ca_file_) << platform_->certificates().ca_pem;
  }

  demo::DemoPlatform& platform() { return *platform_; }

  std::string connect_to() const { return "::127.0.0.1:" + std::to_string(platform_->port()); }

  // What the shell's sign-in client is given to reach this platform.
  http::NetworkOverrides overrides() const {
    return {.ca_file = ca_file_, .connect_to = {connect_to()}, .proxy = std::nullopt};
  }

  CurlRequest request(const std::string& path_or_url) const {
    CurlRequest r;
    r.url = path_or_url.starts_with("https://") ? path_or_url : kApp + path_or_url;
    r.ca_file = ca_file_;
    r.connect_to = {connect_to()};
    return r;
  }

  CurlResult get(const std::string& path, std::vector<std::string> headers = {}) const {
    auto r = request(path);
    r.headers = std::move(headers);
    return perform(r);
  }

  CurlResult post(const std::string& path, const std::string& body,
                  std::vector<std::string> headers = {"Content-Type: application/json"}) const {
    auto r = request(path);
    r.method = "POST";
    r.body = body;
    r.headers = std::move(headers);
    return perform(r);
  }

  TempFolder folder_;
  std::string ca_file_;
  std::unique_ptr<demo::DemoPlatform> platform_;
};

}  // namespace tq::testing
