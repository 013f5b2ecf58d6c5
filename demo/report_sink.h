// Scenario results that pages served by the demo platform post back
// (POST /__demo/report), for end-to-end tests to read. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

namespace tq::demo {

class ReportSink {
 public:
  static constexpr std::size_t kMaxReports = 10000;

  // Keeps {"seq", "time_ms", "origin", "body"}: the body as JSON when it
  // parses, else as text.
  void add(const std::string& origin, const std::string& body);
  nlohmann::json reports() const;  // a JSON array, oldest first
  // Waits until at least `count` reports are held or the time is up.
  nlohmann::json wait_for(std::size_t count, std::chrono::milliseconds timeout) const;
  void clear();
  // Ends every wait now and later ones at once (the platform is stopping).
  void stop_waiting();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::vector<nlohmann::json> reports_;
  std::uint64_t next_seq_ = 1;
  bool stopped_ = false;
};

}  // namespace tq::demo
