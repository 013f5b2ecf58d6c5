// Matching one component against its compiled part list, with the results
// the Standard's generated regular expression would give (greedy "*",
// lazy segment groups, ECMAScript's backtracking order), without a regular
// expression engine. Internal to platform/url.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/url/pattern_parts.h"

namespace tq::weburl::detail {

class ComponentMatcher {
 public:
  // `parts` must hold no regexp part.
  ComponentMatcher(const std::vector<Part>& parts, const PatternOptions& options);

  // True when `input` matches; `groups` (when given) then receives one value
  // per group in part order, nullopt for a group that took no part.
  bool match(std::string_view input, std::vector<std::optional<std::string_view>>* groups) const;

  std::size_t group_count() const { return group_count_; }

  struct Node {
    enum Kind { Literal, Segment, Any, Group } kind;
    std::string text;        // Literal
    char delimiter = 0;      // Segment: the one character it never takes (0: none)
    std::vector<Node> body;  // Group
    int capture = -1;
    int min = 1, max = 1;  // Group repetitions; max -1: unbounded
  };

 private:
  enum class Shape { General, Literal, AnyCaptured };

  std::vector<Node> sequence_;
  std::size_t group_count_ = 0;
  bool ignore_case_ = false;
  Shape shape_ = Shape::General;
  std::string literal_;
};

}  // namespace tq::weburl::detail
