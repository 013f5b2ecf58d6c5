/*
 * Builds a tree of nodes from a list of pattern parts and matches whole inputs against it by
 * backtracking. The constructor fills sequence_, numbers the captures in part order and notes when
 * the pattern is plain text or one capture of everything; match answers those two shapes directly.
 * Other patterns go to a Runner made for that one call, which holds the captures and the step
 * counts. Each matching step receives a Next for whatever follows it, and a false from that Next
 * makes the step try its next choice.
 */
#include "platform/url/pattern_matcher.h"

#include <limits>

namespace tq::weburl::detail {
namespace {

using Node = ComponentMatcher::Node;

Node literal(std::string text) {
  Node n{Node::Literal, std::move(text), 0, {}, -1, 1, 1};
  return n;
}

// Starts from exactly one repetition and widens it by modifier. A max of -1 means no upper limit,
// and a capture of -1 records nothing.
Node group(std::vector<Node> body, int capture, Modifier modifier) {
  Node n{Node::Group, {}, 0, std::move(body), capture, 1, 1};
  switch (modifier) {
    case Modifier::Optional:
      n.min = 0;
      break;
    case Modifier::ZeroOrMore:
      n.min = 0;
      n.max = -1;
      break;
    case Modifier::OneOrMore:
      n.max = -1;
      break;
    case Modifier::None:
      break;
  }
  return n;
}

void add_literal(std::vector<Node>& seq, const std::string& text) {
  if (!text.empty()) seq.push_back(literal(text));
}

// Folds ASCII letters only; other bytes compare as they are.
char fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Bounds that keep a pathological pattern from running away: past them the
// match is refused, which for an access check means "not admitted".
constexpr std::size_t kMaxSteps = 1'000'000;
// What follows a node runs inside that node's call, so the stack deepens as the match advances and
// needs a limit besides the step count.
constexpr std::size_t kMaxDepth = 4'000;

// A non-owning callable: the continuation of a match.
struct Next {
  // Points at a callable in the caller's frame, so a Next must not be kept after that frame is
  // gone.
  const void* object;
  bool (*call)(const void*, std::size_t);
  bool operator()(std::size_t pos) const { return call(object, pos); }
};

template <class F>
Next next_of(const F& f) {
  return Next{&f, [](const void* o, std::size_t pos) { return (*static_cast<const F*>(o))(pos); }};
}

struct Range {
  // The default begin lies past any input and marks a group that took no part in the match.
  std::size_t begin = std::numeric_limits<std::size_t>::max();
  std::size_t end = 0;
};

class Runner {
 public:
  Runner(std::string_view input, std::size_t groups, bool ignore_case)
      : in_(input), caps_(groups), ignore_case_(ignore_case) {}

  bool run(const std::vector<Node>& seq) {
    // Makes the match cover the whole input: a prefix match is sent back to try other choices.
    auto at_end = [&](std::size_t pos) { return pos == in_.size(); };
    return sequence(seq, 0, 0, next_of(at_end));
  }
  const std::vector<Range>& captures() const { return caps_; }

 private:
  bool literal_at(const std::string& text, std::size_t pos) const {
    // pos never exceeds the input size, so the subtraction cannot wrap.
    if (in_.size() - pos < text.size()) return false;
    if (!ignore_case_) return in_.compare(pos, text.size(), text) == 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (fold(in_[pos + i]) != fold(text[i])) return false;
    }
    return true;
  }

  bool sequence(const std::vector<Node>& seq, std::size_t i, std::size_t pos, Next k) {
    if (++steps_ > kMaxSteps || depth_ > kMaxDepth) {
      aborted_ = true;
      return false;
    }
    // A finished sequence hands over to its continuation, which for a group body decides about
    // further repetitions.
    if (i == seq.size()) return k(pos);
    ++depth_;
    bool ok = node(seq, i, pos, k);
    --depth_;
    return ok;
  }

  bool node(const std::vector<Node>& seq, std::size_t i, std::size_t pos, Next k) {
    const Node& n = seq[i];
    auto rest_fn = [&](std::size_t p) { return sequence(seq, i + 1, p, k); };
    Next rest = next_of(rest_fn);
    switch (n.kind) {
      case Node::Literal:
        return literal_at(n.text, pos) && rest(pos + n.text.size());
      case Node::Segment:
        // Lazy: the shortest run first.
        for (std::size_t end = pos; end < in_.size() && !aborted_;) {
          // A delimiter of 0 means there is none. Because end advances before the rest is tried, a
          // segment takes at least one character.
          if (n.delimiter && in_[end] == n.delimiter) break;
          ++end;
          if (rest(end)) return true;
        }
        return false;
      case Node::Any:
        // Greedy: the longest run first.
        for (std::size_t end = in_.size() + 1; end-- > pos && !aborted_;) {
          if (rest(end)) return true;
        }
        return false;
      case Node::Group:
        return repeat(n, 0, pos, rest);
    }
    return false;
  }

  bool repeat(const Node& n, int count, std::size_t pos, Next k) {
    // One more repetition is tried before stopping, so groups are greedy; the continuation k runs
    // only when that has failed.
    const bool may_stop = count >= n.min;
    const bool may_go = n.max < 0 || count < n.max;
    if (may_go) {
      // Kept so that a repetition that leads nowhere can put back the previous range instead of
      // leaving its own behind.
      const Range saved = n.capture >= 0 ? caps_[static_cast<std::size_t>(n.capture)] : Range{};
      auto after = [&](std::size_t p) {
        // Like ECMAScript, an iteration past the minimum may not be empty.
        if (may_stop && p == pos) return false;
        if (n.capture >= 0) caps_[static_cast<std::size_t>(n.capture)] = Range{pos, p};
        if (repeat(n, count + 1, p, k)) return true;
        if (n.capture >= 0) caps_[static_cast<std::size_t>(n.capture)] = saved;
        return false;
      };
      if (sequence(n.body, 0, pos, next_of(after))) return true;
      // After a limit is hit, stopping here must not be tried as an alternative, or a cut-off
      // search could still report a match.
      if (aborted_) return false;
    }
    return may_stop && k(pos);
  }

  std::string_view in_;
  std::vector<Range> caps_;
  bool ignore_case_;
  std::size_t steps_ = 0;
  std::size_t depth_ = 0;
  bool aborted_ = false;
};

}  // namespace

ComponentMatcher::ComponentMatcher(const std::vector<Part>& parts, const PatternOptions& options)
    : ignore_case_(options.ignore_case) {
  int capture = 0;
  for (const Part& part : parts) {
    if (part.type == PartType::FixedText) {
      if (part.modifier == Modifier::None) {
        add_literal(sequence_, part.value);
      } else {
        // Fixed text with a modifier repeats as a whole but takes no capture number.
        sequence_.push_back(group({literal(part.value)}, -1, part.modifier));
      }
      continue;
    }
    Node value = part.type == PartType::SegmentWildcard
                     ? Node{Node::Segment, {}, options.delimiter, {}, -1, 1, 1}
                     : Node{Node::Any, {}, 0, {}, -1, 1, 1};
    const int id = capture++;
    const bool repeating =
        part.modifier == Modifier::ZeroOrMore || part.modifier == Modifier::OneOrMore;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (!repeating) {
        sequence_.push_back(group({value}, id, part.modifier));
      } else {
        // The capture sits outside the repetition, so it spans all the repeated values and not
        // just the last. With zero repetitions it is an empty range, not an absent one.
        sequence_.push_back(group({group({value}, -1, part.modifier)}, id, Modifier::None));
      }
      continue;
    }
    // The modifier applies to prefix, value and suffix together, while the capture covers the
    // value alone. With prefix "/" and an optional segment, "/42" captures "42", and an empty
    // input matches with the group absent.
    if (!repeating) {
      std::vector<Node> body;
      add_literal(body, part.prefix);
      body.push_back(group({value}, id, Modifier::None));
      add_literal(body, part.suffix);
      sequence_.push_back(group(std::move(body), -1, part.modifier));
      continue;
    }
    // prefix ( value (suffix prefix value)* ) suffix, all optional for "*".
    std::vector<Node> again;
    add_literal(again, part.suffix);
    add_literal(again, part.prefix);
    again.push_back(value);
    // The capture includes the separators between values. With prefix "/", no suffix and a
    // repeated segment, "/a/b" takes "/" first, then "a", then "/b" from the inner group, and
    // captures "a/b".
    std::vector<Node> captured{value, group(std::move(again), -1, Modifier::ZeroOrMore)};
    std::vector<Node> body;
    add_literal(body, part.prefix);
    body.push_back(group(std::move(captured), id, Modifier::None));
    add_literal(body, part.suffix);
    sequence_.push_back(
        group(std::move(body), -1,
              part.modifier == Modifier::ZeroOrMore ? Modifier::Optional : Modifier::None));
  }
  group_count_ = static_cast<std::size_t>(capture);

  // With no captures and only literal nodes, the joined text can be compared directly, without a
  // Runner.
  if (group_count_ == 0) {
    bool all_literal = true;
    for (const Node& n : sequence_) {
      all_literal = all_literal && n.kind == Node::Literal;
      if (n.kind == Node::Literal) literal_ += n.text;
    }
    // A fixed text with a modifier is a group node, so it keeps the pattern out of this shape.
    if (all_literal) shape_ = Shape::Literal;
  } else if (sequence_.size() == 1 && sequence_[0].kind == Node::Group && sequence_[0].min == 1 &&
             sequence_[0].max == 1 && sequence_[0].body.size() == 1 &&
             sequence_[0].body[0].kind == Node::Any) {
    // One required group around a lone wildcard matches every input and captures all of it.
    shape_ = Shape::AnyCaptured;
  }
}

bool ComponentMatcher::match(std::string_view input,
                             std::vector<std::optional<std::string_view>>* groups) const {
  switch (shape_) {
    case Shape::Literal: {
      if (input.size() != literal_.size()) return false;
      if (!ignore_case_) return input == literal_;
      for (std::size_t i = 0; i < input.size(); ++i) {
        if (fold(input[i]) != fold(literal_[i])) return false;
      }
      return true;
    }
    case Shape::AnyCaptured:
      if (groups) groups->assign(1, input);
      return true;
    case Shape::General:
      break;
  }
  // The Runner is local to the call, so the step limit applies to each match separately and
  // nothing is stored in the matcher.
  Runner runner(input, group_count_, ignore_case_);
  if (!runner.run(sequence_)) return false;
  if (groups) {
    groups->clear();
    for (const Range& r : runner.captures()) {
      if (r.begin > input.size()) {
        groups->push_back(std::nullopt);
      } else {
        // The views point into the caller's input, so they are valid only as long as that text is.
        groups->push_back(input.substr(r.begin, r.end - r.begin));
      }
    }
  }
  return true;
}

}  // namespace tq::weburl::detail
