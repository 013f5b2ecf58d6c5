// Server-side reply pieces for time-out tests.
#pragma once

#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/integration/http/https_test_server.h"

namespace tq::testing {

// Answers 200 at once with `body`, then sends one byte of it per `interval`.
// Stops when the client goes away or the server stops.
inline void trickle_body(httplib::Response& response, HttpsTestServer& server, std::string body,
                         std::chrono::milliseconds interval) {
  auto shared = std::make_shared<std::string>(std::move(body));
  response.set_content_provider(
      shared->size(), "application/json",
      [shared, &server, interval](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset > 0) server.hold(interval);
        if (server.stopping()) return false;
        return sink.write(shared->data() + offset, 1);
      });
}

// A JSON string of `size` bytes in all: quotes and 'a's.
inline std::string json_string_of_size(std::size_t size) {
  return "\"" + std::string(size - 2, 'a') + "\"";
}

}  // namespace tq::testing
