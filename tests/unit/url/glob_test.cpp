/*
 * Checks Glob by asking one built from each pattern in a table about a label, then by copying one
 * and replacing the source. The whole label must match, and letter case counts. "*" stands for any
 * run of characters, even none, while "?" and "[ab]" are plain text.
 */
#include "platform/url/glob.h"

#include <gtest/gtest.h>

namespace tq::weburl {
namespace {

struct GlobCase {
  const char* pattern;
  const char* label;
  bool matches;
};

TEST(Glob, MatchesWindowLabels) {
  // In "a*a" the two letters must be separate characters, so "a" fails and "aa" fits.
  const GlobCase cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "Main", false},
      {"main", "", false},
      {"tamvo-battle-*", "tamvo-battle-", true},
      {"tamvo-battle-*", "tamvo-battle-7", true},
      {"tamvo-battle-*", "tamvo-battle", false},
      {"tamvo-battle-*", "tamvo-game", false},
      {"tamvo-battle-*", "x-tamvo-battle-1", false},
      {"private-*", "private-", true},
      {"private-*", "private-window-3", true},
      {"private-*", "private", false},
      {"*", "", true},
      {"*", "anything", true},
      {"a*a", "a", false},
      {"a*a", "aa", true},
      {"a*b*c", "abc", true},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "acb", false},
      {"*-*", "-", true},
      {"**", "", true},
      {"?", "x", false},
      {"[ab]", "a", false},
      {"[ab]", "[ab]", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Glob(c.pattern).matches(c.label), c.matches)
        << "pattern " << c.pattern << " label " << c.label;
  }
}

TEST(Glob, KeepsItsTextAndSurvivesCopies) {
  Glob original("tamvo-battle-*");
  Glob copy = original;
  // Replacing the source shows that the copy does not depend on it.
  original = Glob("other");
  EXPECT_EQ(copy.text(), "tamvo-battle-*");
  EXPECT_TRUE(copy.matches("tamvo-battle-1"));
}

}  // namespace
}  // namespace tq::weburl
