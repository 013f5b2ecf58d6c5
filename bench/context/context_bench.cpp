// Building the whole application context (goal: under 1 ms) and one access
// check of an admitted remote call (goal: under 1 us).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "context/context_builder.h"
#include "context/embedded_assets.h"
#include "platform/shell/access_check.h"
#include "platform/url/url.h"
#include "tq/settings.h"

namespace {

void BM_BuildAppContext(benchmark::State& state) {
  for (auto _ : state) {
    auto context = tq::context::build_app_context(tq::context::embedded_assets());
    if (!context) state.SkipWithError(context.error().message.c_str());
    benchmark::DoNotOptimize(context);
  }
}
BENCHMARK(BM_BuildAppContext)->Unit(benchmark::kMicrosecond);

void BM_AccessCheckAdmittedRemote(benchmark::State& state) {
  auto context = tq::context::build_app_context(tq::context::embedded_assets());
  if (!context) std::abort();
  auto page = tq::weburl::parse(std::string(tq::settings::kPlatformOrigin) +
                                "/app/tessolin?standalone=1&sv=1.0.0.14");
  if (!page) std::abort();
  const tq::shell::PageOrigin origin = std::cref(*page);
  for (auto _ : state) {
    auto result =
        tq::shell::check_access(context->access, "tamvo_open_window", "main", "main", origin);
    if (!result) state.SkipWithError("refused");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_AccessCheckAdmittedRemote)->Unit(benchmark::kNanosecond);

}  // namespace
