#!/usr/bin/env bash
# Builds the bench tree and runs the open-window benchmark and its bare
# GTK + WebKit baseline in alternating rounds, each on its own display, so
# that a busy machine slows both alike. Prints each round's medians, the
# median of each side over the rounds, and their ratio (goal: at most 1.2).
#
#   bench/commands/run.sh [ROUNDS] [RUNS_PER_ROUND]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-5}
runs=${2:-9}
build=$root/build/bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMVO_BENCH=ON >/dev/null
ninja -C "$build" open_window_bench >/dev/null
program=$build/bench/commands/open_window_bench
bare=() product=()
for _ in $(seq "$rounds"); do
  line=$("$root/tools/x-session" "$program" bare "$runs"); echo "$line"
  bare+=("$(awk '{print $3}' <<<"$line")")
  line=$("$root/tools/x-session" "$program" product "$runs"); echo "$line"
  product+=("$(awk '{print $3}' <<<"$line")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
b=$(median "${bare[@]}") p=$(median "${product[@]}")
awk -v b="$b" -v p="$p" 'BEGIN { printf "medians: bare %.1f ms, product %.1f ms; ratio %.2f\n", b, p, p / b }'
