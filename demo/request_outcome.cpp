/*
 * Holds one pending word per thread; taking it leaves an empty string, so the next request on that
 * thread does not inherit it.
 */
#include "demo/request_outcome.h"

#include <utility>

namespace tq::demo {
namespace {
thread_local std::string current_outcome;
}

void set_request_outcome(std::string_view outcome) {
  current_outcome = outcome;
}

std::string take_request_outcome() {
  return std::exchange(current_outcome, {});
}

}  // namespace tq::demo
