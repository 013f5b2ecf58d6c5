/*
 * Times URL parsing and origin matching, with all preparation done before the timed loops.
 * load_cases gathers the inputs and parses their bases once, so the first benchmark measures only
 * the parse of each input against a ready base. The second matches one fixed URL against three
 * patterns, which origin widens to cover any path, query and fragment.
 */
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "bench/url/inputs.h"
#include "platform/url/url.h"
#include "platform/url/url_pattern.h"

namespace {

using tq::weburl::parse;
using tq::weburl::Url;

struct Case {
  std::string input;
  std::optional<Url> base;
};

std::vector<Case> load_cases() {
  std::ifstream in(std::string(TQ_URL_DATA_DIR) + "/urltestdata.json");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<Case> cases;
  for (const auto& c : nlohmann::json::parse(text.str())) {
    // The test data also holds plain strings as remarks between its cases.
    if (!c.is_object()) continue;
    Case k{c["input"], std::nullopt};
    if (!c["base"].is_null()) {
      auto b = parse(c["base"].get<std::string>());
      // A case whose base doesn't parse is left out, since there would be nothing to resolve its
      // input against.
      if (!b) continue;
      k.base = *b;
    }
    cases.push_back(std::move(k));
  }
  for (auto& [input, base] : platform_addresses()) {
    cases.push_back(Case{input, base.empty() ? std::nullopt : std::optional<Url>(*parse(base))});
  }
  return cases;
}

void BM_ParseEveryInput(benchmark::State& state) {
  const auto cases = load_cases();
  for (auto _ : state) {
    for (const auto& c : cases) {
      auto url = parse(c.input, c.base ? &*c.base : nullptr);
      benchmark::DoNotOptimize(url);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cases.size()));
  // Inverting the rate gives seconds per URL: 10 passes over 500 cases in 1 ms show as 200n.
  state.counters["ns_per_url"] =
      benchmark::Counter(static_cast<double>(state.iterations() * cases.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParseEveryInput);

tq::weburl::UrlPattern origin(const std::string& text) {
  auto init = *tq::weburl::parse_constructor_string(text);
  // A part that is unset, empty or just "/" becomes a wildcard; a longer path in the text would be
  // kept.
  for (auto* part : {&init.pathname, &init.search, &init.hash}) {
    if (!*part || (*part)->empty() || **part == "/") *part = "*";
  }
  return *tq::weburl::UrlPattern::compile(init);
}

void BM_MatchThreeOriginPatterns(benchmark::State& state) {
  const tq::weburl::UrlPattern patterns[] = {origin("https://app.tamvo.example"),
                                             origin("https://qeno.tamvo.example"),
                                             origin("https://*.tamvo.example")};
  const Url url = *parse("https://b.a.tamvo.example/panel/x?y=1#z");
  for (auto _ : state) {
    bool any = false;
    // The call stands left of ||, so all three patterns run even after one has matched.
    for (const auto& p : patterns) any = p.matches(url) || any;
    benchmark::DoNotOptimize(any);
  }
}
BENCHMARK(BM_MatchThreeOriginPatterns);

}  // namespace

BENCHMARK_MAIN();
