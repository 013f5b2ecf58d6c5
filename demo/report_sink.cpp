/*
 * Collects posted reports in a bounded list that test threads can read or wait on. Adding a
 * report, or stopping, changes the shared state under the mutex and then wakes the waiters, which
 * check their condition again. Readers get a JSON copy of the list, so nothing they hold changes
 * later.
 */
#include "demo/report_sink.h"

namespace tq::demo {

void ReportSink::add(const std::string& origin, const std::string& body) {
  // With exceptions turned off, a body that is not JSON gives a discarded value, and the raw text
  // is stored instead.
  auto parsed = nlohmann::json::parse(body, nullptr, false);
  nlohmann::json report = {
      {"origin", origin},
      {"time_ms", std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count()},
      {"body", parsed.is_discarded() ? nlohmann::json(body) : std::move(parsed)}};
  {
    std::lock_guard lock(mutex_);
    // Numbered under the same lock as the push, so list order and seq order agree.
    report["seq"] = next_seq_++;
    if (reports_.size() >= kMaxReports) reports_.erase(reports_.begin());
    reports_.push_back(std::move(report));
  }
  added_.notify_all();
}

nlohmann::json ReportSink::reports() const {
  std::lock_guard lock(mutex_);
  return nlohmann::json(reports_);
}

nlohmann::json ReportSink::wait_for(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // On timeout the result holds fewer than count reports, so the caller must check its size. A
  // count above kMaxReports is never reached and ends only by timeout or stop.
  added_.wait_for(lock, timeout, [&] { return stopped_ || reports_.size() >= count; });
  return nlohmann::json(reports_);
}

void ReportSink::stop_waiting() {
  {
    std::lock_guard lock(mutex_);
    // Never set back to false. Changing it under the mutex keeps a waiter from missing it between
    // its check and its sleep.
    stopped_ = true;
  }
  added_.notify_all();
}

void ReportSink::clear() {
  std::lock_guard lock(mutex_);
  // next_seq_ is left alone, so numbering goes on after a clear.
  reports_.clear();
}

}  // namespace tq::demo
