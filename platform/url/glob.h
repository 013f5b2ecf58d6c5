// Glob patterns over labels: "*" stands for any run of characters, the
// empty run included; every other character stands for itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tq::weburl {

class Glob {
 public:
  explicit Glob(std::string_view text);

  const std::string& text() const { return text_; }
  bool matches(std::string_view label) const;

 private:
  std::string text_;
  // The literal runs between the stars; a pattern without a star is one run.
  std::vector<std::string> pieces_;
  bool has_star_ = false;
};

}  // namespace tq::weburl
