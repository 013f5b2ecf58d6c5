#!/usr/bin/env bash
# Builds the bench tree and runs the open-window benchmark and its bare
# GTK + WebKit baseline, each on its own display; prints the medians and
# their ratio (goal: at most 1.2).
#
#   bench/commands/run.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-15}
build=$root/build/bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMVO_BENCH=ON >/dev/null
ninja -C "$build" open_window_bench >/dev/null
program=$build/bench/commands/open_window_bench
bare=$("$root/tools/x-session" "$program" bare "$runs")
product=$("$root/tools/x-session" "$program" product "$runs")
echo "$bare"
echo "$product"
awk -v b="$bare" -v p="$product" 'BEGIN {
  split(b, bw, " "); split(p, pw, " ");
  printf "ratio product/bare: %.2f\n", pw[3] / bw[3] }'
