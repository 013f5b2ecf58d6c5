/*
 * Keeps a small table of per-path modes plus two flags, all guarded by one mutex. Setters change
 * the state under the lock and then wake every waiter, and each waiter checks its own condition
 * again under that lock. Request handlers ask for the mode, and those told to hang block until a
 * setter ends their wait.
 */
#include "demo/switches.h"

namespace tq::demo {

std::optional<SwitchMode> parse_switch_mode(std::string_view name) {
  if (name == "normal") return SwitchMode::Normal;
  if (name == "refuse") return SwitchMode::Refuse;
  if (name == "fail") return SwitchMode::Fail;
  if (name == "hang") return SwitchMode::Hang;
  return std::nullopt;
}

std::string_view switch_mode_name(SwitchMode mode) {
  switch (mode) {
    case SwitchMode::Normal:
      return "normal";
    case SwitchMode::Refuse:
      return "refuse";
    case SwitchMode::Fail:
      return "fail";
    case SwitchMode::Hang:
      return "hang";
  }
  return "normal";
}

void Switches::set(const std::string& path, SwitchMode mode) {
  {
    std::lock_guard lock(mutex_);
    // The map holds only paths that differ from Normal, so a missing entry means Normal in
    // mode_for, to_json and the wait.
    if (mode == SwitchMode::Normal)
      modes_.erase(path);
    else
      modes_[path] = mode;
  }
  changed_.notify_all();
}

SwitchMode Switches::mode_for(std::string_view path) const {
  std::lock_guard lock(mutex_);
  auto it = modes_.find(path);
  return it == modes_.end() ? SwitchMode::Normal : it->second;
}

void Switches::clear() {
  {
    std::lock_guard lock(mutex_);
    modes_.clear();
  }
  changed_.notify_all();
}

bool Switches::set_down(bool down) {
  bool changed;
  {
    std::lock_guard lock(mutex_);
    // Compared before the assignment, so setting the same value twice returns false the second
    // time.
    changed = down_ != down;
    down_ = down;
  }
  changed_.notify_all();
  return changed;
}

bool Switches::down() const {
  std::lock_guard lock(mutex_);
  return down_;
}

nlohmann::json Switches::to_json() const {
  std::lock_guard lock(mutex_);
  nlohmann::json endpoints = nlohmann::json::object();
  for (const auto& [path, mode] : modes_) endpoints[path] = std::string(switch_mode_name(mode));
  return {{"down", down_}, {"endpoints", std::move(endpoints)}};
}

void Switches::wait_while_hung(std::string_view path) {
  std::unique_lock lock(mutex_);
  // The wait drops the mutex while asleep, so setters can get in. Switching another path wakes
  // this thread too, but it goes back to sleep.
  changed_.wait(lock, [&] {
    if (released_ || down_) return true;
    auto it = modes_.find(path);
    return it == modes_.end() || it->second != SwitchMode::Hang;
  });
}

void Switches::release_all() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

}  // namespace tq::demo
