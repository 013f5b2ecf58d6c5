// Managed state by type: one shared value per type for the whole process.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace tq::shell {

class StateRegistry {
 public:
  // Registers `value` for T. A second registration keeps the first value and
  // answers false.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return slots_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(value)))
        .second;
  }

  // The registered value, or nullptr when T was never registered.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto it = slots_.find(std::type_index(typeid(T)));
    if (it == slots_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> slots_;
};

}  // namespace tq::shell
