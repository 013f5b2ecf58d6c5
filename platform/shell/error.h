// The facility's error value: a display text, shown to pages unchanged.
#pragma once

#include <expected>
#include <string>

namespace tq::shell {

struct Error {
  std::string text;
};

// Success or an error with a display text: what every window operation answers.
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string text) {
  return std::unexpected(Error{std::move(text)});
}

}  // namespace tq::shell
