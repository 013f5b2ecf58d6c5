#include "platform/url/glob.h"

namespace tq::weburl {

Glob::Glob(std::string_view text) : text_(text) {
  std::string_view rest = text_;
  while (true) {
    auto star = rest.find('*');
    pieces_.emplace_back(rest.substr(0, star));
    if (star == std::string_view::npos) break;
    has_star_ = true;
    rest.remove_prefix(star + 1);
  }
}

bool Glob::matches(std::string_view label) const {
  if (!has_star_) return label == pieces_.front();
  // The first piece anchors at the start and the last at the end; the ones
  // between are taken leftmost, which finds a match whenever one exists.
  const std::string_view first = pieces_.front();
  const std::string_view last = pieces_.back();
  // "a*a" must not match "a": the anchored pieces may not overlap.
  if (label.size() < first.size() + last.size()) return false;
  if (!label.starts_with(first) || !label.ends_with(last)) return false;
  std::string_view middle = label.substr(first.size(), label.size() - first.size() - last.size());
  for (std::size_t i = 1; i + 1 < pieces_.size(); ++i) {
    auto at = middle.find(pieces_[i]);
    if (at == std::string_view::npos) return false;
    middle.remove_prefix(at + pieces_[i].size());
  }
  return true;
}

}  // namespace tq::weburl
