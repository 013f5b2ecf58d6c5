#!/usr/bin/env bash
# Runs the update chunk benchmark from a release build and prints, for each
# piece size, how many times faster the native path is than coreutils.
#
#   bench/update/run.sh [BUILD_DIR]   (default build/bench: tools/build bench)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$repo/build/bench}
ninja -C "$build" update_chunk_bench >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bench/update/update_chunk_bench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json
node -e '
  const runs = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")).benchmarks.filter((b) => b.aggregate_name === "median");
  const time = (name) => runs.find((b) => b.run_name === name).real_time;
  for (const size of [65536, 1048576]) {
    const native = time(`NativeChunk/${size}`), coreutils = time(`CoreutilsBase64/${size}`);
    console.log(`${size / 1024} KiB: native ${native.toFixed(1)} us, coreutils ${coreutils.toFixed(1)} us, ratio ${(coreutils / native).toFixed(1)}x`);
  }
' "$out"
