/*
 * Implements the single-reply rule: handles that share a slot compete for the one send function in
 * it, and whichever takes it out first answers the call.
 */
#include "platform/shell/command.h"

#include <mutex>

namespace tq::shell {

struct Responder::Slot {
  std::mutex mutex;
  Send send;  // empty once used

  // Moves the function out under the lock but leaves calling it until the lock is released, so a
  // send that asks pending() cannot deadlock. The explicit null is needed because a moved-from
  // std::function has no specified state.
  Send take() {
    std::lock_guard lock(mutex);
    Send taken = std::move(send);
    send = nullptr;
    return taken;
  }
};

Responder::Responder(Send send) : slot_(std::make_shared<Slot>()) {
  slot_->send = std::move(send);
}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    if (owner_ && pending()) reject(std::string(kNoReplyText));
    slot_ = std::move(other.slot_);
    owner_ = other.owner_;
  }
  return *this;
}

Responder::~Responder() {
  if (owner_ && pending()) reject(std::string(kNoReplyText));
}

void Responder::reply(const json::Value& value) {
  if (!slot_) return;
  if (Send send = slot_->take()) send(true, value);
}

void Responder::reject(const std::string& error_text) {
  if (!slot_) return;
  if (Send send = slot_->take()) send(false, json::Value(error_text));
}

bool Responder::pending() const {
  if (!slot_) return false;
  std::lock_guard lock(slot_->mutex);
  return static_cast<bool>(slot_->send);
}

Responder Responder::observer() const {
  Responder other;
  other.slot_ = slot_;
  other.owner_ = false;
  return other;
}

}  // namespace tq::shell
