/*
 * Runs is_own_page_address over a table: the label must be exactly "main", the scheme https and
 * the host the panel host, while the port and path are free.
 */
#include "src/main/own_page.h"

#include <gtest/gtest.h>

namespace tq::app {
namespace {

TEST(IsOwnPage, OnlyTheMainWindowOnAnHttpsPanelHostAddress) {
  struct Case {
    const char* label;
    const char* address;
    bool own;
  };
  // Letter case counts in the label but not in the host: "Main" is refused, "APP.tamvo.example"
  // accepted. A parent or sibling domain is refused too.
  const Case cases[] = {
      {"main", "https://app.tamvo.example/app/tessolin", true},
      {"main", "https://app.tamvo.example:8443/other?x#y", true},  // port and path free
      {"main", "https://APP.tamvo.example/", true},                // hosts as serialised
      {"main", "http://app.tamvo.example/app/tessolin", false},
      {"main", "https://qeno.tamvo.example/", false},
      {"main", "https://tamvo.example/", false},
      {"main", "tq://localhost/index.html", false},
      {"main", "about:blank", false},
      {"main", "", false},
      {"Main", "https://app.tamvo.example/", false},
      {"private-1", "https://app.tamvo.example/", false},
      {"tamvo-battle-1", "https://app.tamvo.example/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_own_page_address(c.label, c.address), c.own) << c.label << " " << c.address;
  }
}

}  // namespace
}  // namespace tq::app
