// Test switches of the demo platform: per request path, answer normally,
// refuse (401), fail (500) or hang (accept, never answer); and whether the
// platform is down (DemoPlatform::set_down closes its listener and keeps
// this flag). A hung request that is released answers 503 and does nothing.
// Thread-safe.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tq::demo {

enum class SwitchMode { Normal, Refuse, Fail, Hang };

std::optional<SwitchMode> parse_switch_mode(std::string_view name);
std::string_view switch_mode_name(SwitchMode mode);

class Switches {
 public:
  // `path` is a request path without query ("/api/auth/refresh").
  // Normal removes the switch. A path switched away from Hang releases the
  // requests waiting on it.
  void set(const std::string& path, SwitchMode mode);
  SwitchMode mode_for(std::string_view path) const;
  // Every path back to Normal; releases every hung request. Leaves `down`.
  void clear();

  // Returns whether the state changed.
  bool set_down(bool down);
  bool down() const;

  // {"down": bool, "endpoints": {path: mode name}}
  nlohmann::json to_json() const;

  // Blocks while `path` is switched to Hang, the platform is up and
  // release_all has not been called.
  void wait_while_hung(std::string_view path);
  // Releases every hung request for good (the platform is shutting down).
  void release_all();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, SwitchMode, std::less<>> modes_;
  bool down_ = false;
  bool released_ = false;
};

}  // namespace tq::demo
