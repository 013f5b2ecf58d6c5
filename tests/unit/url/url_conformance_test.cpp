// Runs every case of web-platform-tests' urltestdata.json through `parse`.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/url/url.h"

namespace tq::weburl {
namespace {

nlohmann::json load(const std::string& name) {
  std::ifstream in(std::string(TQ_URL_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // An unreadable file leaves the text empty, which json::parse rejects by throwing, so missing
  // data cannot pass as a run without cases.
  return nlohmann::json::parse(text.str());
}

// Cases whose expected result needs a newer Unicode version than Debian's
// ICU carries, keyed by input.
const std::map<std::string, std::string>& known_differences() {
  // Empty, so no case is skipped on its account.
  static const std::map<std::string, std::string> known = {};
  return known;
}

TEST(UrlConformance, EveryCaseOfUrlTestData) {
  const nlohmann::json cases = load("urltestdata.json");
  int run = 0, failed = 0;
  for (const auto& c : cases) {
    if (!c.is_object()) continue;  // comments
    const std::string input = c["input"];
    if (known_differences().contains(input)) continue;
    ++run;
    SCOPED_TRACE("input: " + nlohmann::json(input).dump() +
                 " base: " + (c["base"].is_null() ? "null" : c["base"].dump()));
    // Stays a failure unless the case names a base, which is then parsed into it.
    std::expected<Url, ParseError> base = std::unexpected(ParseError::Failure);
    bool base_ok = true;
    if (!c["base"].is_null()) {
      base = parse(c["base"].get<std::string>());
      base_ok = base.has_value();
    }
    // A base that does not parse makes the whole case a failure without parsing the input; a null
    // base is passed on as a null pointer.
    auto url = base_ok ? parse(input, c["base"].is_null() ? nullptr : &*base)
                       : std::expected<Url, ParseError>(std::unexpected(ParseError::Failure));
    if (c.value("failure", false)) {
      // The message is built only when the check fails, which is when url holds a value to read.
      EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
      continue;
    }
    // Recording the failure and moving on, rather than asserting, lets the remaining cases run and
    // keeps url from being read without a value.
    if (!url) {
      ADD_FAILURE() << "failed to parse";
      ++failed;
      continue;
    }
    EXPECT_EQ(url->href(), c["href"].get<std::string>());
    if (c.contains("origin")) {
      EXPECT_EQ(url->origin(), c["origin"].get<std::string>());
    }
    EXPECT_EQ(url->protocol(), c["protocol"].get<std::string>());
    EXPECT_EQ(url->username(), c["username"].get<std::string>());
    EXPECT_EQ(url->password(), c["password"].get<std::string>());
    EXPECT_EQ(url->host(), c["host"].get<std::string>());
    EXPECT_EQ(url->hostname(), c["hostname"].get<std::string>());
    EXPECT_EQ(url->port(), c["port"].get<std::string>());
    EXPECT_EQ(url->pathname(), c["pathname"].get<std::string>());
    EXPECT_EQ(url->search(), c["search"].get<std::string>());
    EXPECT_EQ(url->hash(), c["hash"].get<std::string>());
    // A parsed URL parses back to itself.
    auto again = parse(url->href());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->href(), url->href());
  }
  // Guards against a truncated or emptied data file, whose few cases would pass.
  EXPECT_GT(run, 800);
}

}  // namespace
}  // namespace tq::weburl
