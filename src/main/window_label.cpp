#include "src/main/window_label.h"

namespace tq::app {
namespace {

bool is_label_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

std::string opened_window_label(const std::optional<std::string>& requested) {
  const std::string_view source = requested ? std::string_view(*requested) : kDefaultWindowLabel;
  std::string label;
  // Bytes of multi-byte characters are never ASCII, so walking bytes drops
  // whole characters.
  for (const char c : source) {
    if (label.size() == kMaxWindowLabelLength) break;
    if (is_label_character(c)) label.push_back(c);
  }
  return label.empty() ? std::string(kDefaultWindowLabel) : label;
}

}  // namespace tq::app
