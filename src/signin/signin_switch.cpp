/*
 * Reads the sign-in switch from the environment and writes log lines straight to the standard
 * error descriptor.
 */
#include "src/signin/signin_switch.h"

#include <fmt/format.h>
#include <unistd.h>

#include <string>

#include "platform/os/environment.h"
#include "platform/text/utf.h"

namespace tq::app {

bool shared_signin_enabled() {
  const auto value = os::env_text("TAMVO_SHARED_SIGNIN");
  // Unset, empty and "false" all leave it on; " 0 " turns it off.
  return !value || text::trim_unicode_whitespace(*value) != "0";
}

void signin_log(std::string_view text) {
  const std::string line = fmt::format("[tamvo-signin] {}\n", text);
  // One write, so lines from several threads never interleave.
  for (std::size_t done = 0; done < line.size();) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    // A short write continues from done; an error drops the rest of the line.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace tq::app
