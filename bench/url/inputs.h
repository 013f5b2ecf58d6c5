// The inputs both benchmarks parse: every input of urltestdata.json (with
// its base) and a list of platform addresses.
#pragma once

#include <string>
#include <utility>
#include <vector>

inline std::vector<std::pair<std::string, std::string>> platform_addresses() {
  const std::string ticket(600, 'T');
  return {
      {"https://app.tamvo.example/panel/", ""},
      {"https://app.tamvo.example/api/sso/session?ticket=" + ticket + "&next=%2Fpanel%2F", ""},
      {"https://qeno.tamvo.example/battle/42?mode=ranked#lobby", ""},
      {"https://a.b.tamvo.example/", ""},
      {"https://xn--bcher-kva.tamvo.example/", ""},
      {"https://b\xC3\xBC"
       "cher.tamvo.example/path",
       ""},
      {"/api/auth/refresh", "https://app.tamvo.example/panel/"},
  };
}
