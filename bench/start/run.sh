#!/usr/bin/env bash
# Runs the start benchmark in the test sandbox under Xvfb with openbox: the
# production program from a build tree (default build/bench) against the
# bare window, several runs each, medians.
#
#   bench/start/run.sh [BUILD_TREE] [RUNS]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
tree=$(realpath "${1:-$repo/build/bench}")
runs=${2:-9}
for p in "$tree/bin/tessolin" "$tree/bench/start/bare_webview" "$tree/bench/start/start_bench"; do
  [[ -x $p ]] || { echo "build it first: tools/build bench ($p)" >&2; exit 1; }
done
exec "$repo/tools/sandbox" "$repo/tools/x-session" "$repo/tools/keyring-session" \
  "$tree/bench/start/start_bench" "$tree/bin/tessolin" "$tree/bench/start/bare_webview" "$runs"
