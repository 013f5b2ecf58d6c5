#!/usr/bin/env bash
# Runs the sign-out-to-wall benchmark under its own display and private
# keyring session.
#
#   bench/signout/run.sh [BUILD]   (default build/release, configured with -DTAMVO_BENCH=ON)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
bench=$(realpath "${1:-$repo/build/release}")/bench/signout/signout_bench
[[ -x $bench ]] || { echo "build it first: cmake -DTAMVO_BENCH=ON, then ninja signout_bench" >&2; exit 1; }
exec "$repo/tools/x-session" "$repo/tools/keyring-session" "$bench"
