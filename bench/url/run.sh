#!/usr/bin/env bash
# Runs the URL benchmark and Node's URL on the same inputs; prints our time
# per URL over Node's. Usage: bench/url/run.sh BUILD_DIR (built with TAMVO_BENCH=ON).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$("$1/bench/url/url_bench" --benchmark_format=json)
echo "$out" | node -e '
  const r = JSON.parse(require("fs").readFileSync(0, "utf8"));
  for (const b of r.benchmarks) console.log(`${b.name}: ${b.real_time.toFixed(1)} ${b.time_unit}` +
      (b.ns_per_url ? `, ${(b.ns_per_url * 1e9).toFixed(1)} ns per URL` : ""));'
ours=$(echo "$out" | node -e '
  const r = JSON.parse(require("fs").readFileSync(0, "utf8"));
  console.log(r.benchmarks.find(b => b.name === "BM_ParseEveryInput").ns_per_url * 1e9);')
node "$here/node_url_bench.js" "$ours"
