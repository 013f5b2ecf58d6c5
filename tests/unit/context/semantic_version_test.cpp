/*
 * Feeds version text to the parser and checks the fields or the error kind, keeping malformed text
 * apart from numbers that do not fit.
 */
#include <gtest/gtest.h>

#include "platform/shell/semantic_version.h"

namespace tq::shell {
namespace {

TEST(SemanticVersion, ParsesCoreAndOptionalParts) {
  auto plain = parse_semantic_version("1.0.0");
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, (SemanticVersion{1, 0, 0, "", ""}));

  // Only the first hyphen starts the pre-release part, so "rc.1-x" keeps its own. Build parts may
  // have leading zeros, unlike the numeric pre-release part "01" refused below.
  auto full = parse_semantic_version("10.20.30-rc.1-x+build.001");
  ASSERT_TRUE(full);
  EXPECT_EQ(*full, (SemanticVersion{10, 20, 30, "rc.1-x", "build.001"}));
  EXPECT_NE(*full, *plain);
}

TEST(SemanticVersion, RefusesMalformedText) {
  for (std::string_view text :
       {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0+", "1.0.0-01", "1.0.0-a..b",
        "1.0.0-a_b", " 1.0.0", "1.0.0 ", "v1.0.0", "1..0", "1.-0.0", "+1.0.0"}) {
    auto version = parse_semantic_version(text);
    ASSERT_FALSE(version) << text;
    EXPECT_EQ(version.error(), VersionError::Malformed) << text;
  }
  // This is 2^64, one above the largest 64-bit value, which still parses below.
  auto huge = parse_semantic_version("18446744073709551616.0.0");
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error(), VersionError::Overflow);
  EXPECT_TRUE(parse_semantic_version("18446744073709551615.0.0"));
}

}  // namespace
}  // namespace tq::shell
