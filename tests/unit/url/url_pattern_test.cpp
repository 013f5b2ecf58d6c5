/*
 * Builds patterns from constructor strings or a PatternInit, compiles them and matches them
 * against parsed URLs. The first test goes through origin_pattern, which opens path, query and
 * fragment to "*", so that a pattern for an origin accepts any page under it. The others look at
 * single steps: what the string parser fills in, which kind of error compile returns, and that
 * costly patterns still come to an end.
 */
#include "platform/url/url_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace tq::weburl {
namespace {

// An origin text read the way the access table reads it: as a constructor
// string whose absent/empty path, query and fragment become "*".
UrlPattern origin_pattern(const std::string& text) {
  auto init = parse_constructor_string(text);
  EXPECT_TRUE(init) << text;
  for (auto* part : {&init->pathname, &init->search, &init->hash}) {
    // A bare "/" counts as no path, for the pathname alone. The null test comes first, as the
    // later ones read the value.
    if (!*part || (*part)->empty() || (part == &init->pathname && **part == "/")) *part = "*";
  }
  auto pattern = UrlPattern::compile(*init);
  EXPECT_TRUE(pattern) << text << ": " << pattern.error().message;
  return *pattern;
}

TEST(UrlPattern, OriginPatternsOfTheAccessTable) {
  const UrlPattern platform = origin_pattern("https://app.tamvo.example");
  // The dot after "*" is literal, so "tamvo.example" and "evil-tamvo.example" fail, while
  // "a.b.tamvo.example" fits, since "*" crosses dots.
  const UrlPattern any_sub = origin_pattern("https://*.tamvo.example");
  struct Case {
    const char* address;
    bool platform, any_sub;
  };
  // ":443" matches because the URL parser drops the default port of https, leaving the empty port
  // both patterns expect.
  const Case cases[] = {
      {"https://app.tamvo.example/panel?x=1#top", true, true},
      {"https://app.tamvo.example:443/api/sso/session?ticket=abc", true, true},
      {"https://user:pw@app.tamvo.example/", true, true},  // user information: "*"
      {"http://app.tamvo.example/", false, false},
      {"https://app.tamvo.example:8443/", false, false},  // only the default port
      {"https://tamvo.example/", false, false},           // the bare domain
      {"https://a.b.tamvo.example/", false, true},        // two levels under it
      {"https://app.tamvo.example.evil.test/", false, false},
      {"https://evil-tamvo.example/", false, false},
      {"https://APP.Tamvo.Example/", true, true},
  };
  for (const auto& c : cases) {
    auto url = parse(c.address);
    ASSERT_TRUE(url) << c.address;
    EXPECT_EQ(platform.matches(*url), c.platform) << c.address;
    EXPECT_EQ(any_sub.matches(*url), c.any_sub) << c.address;
  }
}

TEST(UrlPattern, ConstructorStringGivesTheComponents) {
  auto init = parse_constructor_string("https://*.tamvo.example");
  ASSERT_TRUE(init);
  EXPECT_EQ(init->protocol, "https");
  EXPECT_EQ(init->hostname, "*.tamvo.example");
  // Set but empty, which pins the default port; the pathname after it stays unset.
  EXPECT_EQ(init->port, "");
  EXPECT_FALSE(init->pathname);
  EXPECT_FALSE(init->username);

  auto relative = parse_constructor_string("/panel/*", "https://app.tamvo.example/");
  ASSERT_TRUE(relative);
  EXPECT_EQ(relative->pathname, "/panel/*");
  EXPECT_EQ(relative->base_url, "https://app.tamvo.example/");

  auto no_protocol = parse_constructor_string("/panel");
  ASSERT_FALSE(no_protocol);
  EXPECT_EQ(no_protocol.error().kind, PatternError::Kind::MissingProtocol);
}

TEST(UrlPattern, ErrorsAreValues) {
  struct Case {
    const char* pathname;
    PatternError::Kind kind;
  };
  // RegexpGroup marks a well-formed pattern that compile does not take; a repeated name and an
  // unclosed group are Syntax.
  const Case cases[] = {
      {"/:id(\\d+)", PatternError::Kind::RegexpGroup},
      {"/:id/:id", PatternError::Kind::Syntax},
      {"/{unclosed", PatternError::Kind::Syntax},
      {"/(", PatternError::Kind::Syntax},
  };
  for (const auto& c : cases) {
    PatternInit init;
    init.pathname = c.pathname;
    auto pattern = UrlPattern::compile(init);
    ASSERT_FALSE(pattern) << c.pathname;
    EXPECT_EQ(pattern.error().kind, c.kind) << c.pathname << ": " << pattern.error().message;
  }
}

TEST(UrlPattern, PathologicalPatternsEndWithoutAMatch) {
  PatternInit init;
  // The address holds no "b" after its host, so trying each way to share 5000 letters among the
  // wildcards would not finish in practice.
  init.pathname = "/*a*a*a*a*a*a*a*a*a*a*a*a*b";
  auto pattern = UrlPattern::compile(init);
  ASSERT_TRUE(pattern);
  auto url = parse("https://x.example/" + std::string(5000, 'a'));
  ASSERT_TRUE(url);
  EXPECT_FALSE(pattern->matches(*url));

  init.pathname = "/:seg*";
  auto repeated = UrlPattern::compile(init);
  ASSERT_TRUE(repeated);
  std::string deep = "https://x.example";
  // One repetition per segment, 100000 in all: a matcher that recursed for each could run out of
  // stack.
  for (int i = 0; i < 100000; ++i) deep += "/s";
  auto deep_url = parse(deep);
  ASSERT_TRUE(deep_url);
  (void)repeated->matches(*deep_url);  // bounded: no crash, no hang
}

}  // namespace
}  // namespace tq::weburl
