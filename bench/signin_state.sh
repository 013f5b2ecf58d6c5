#!/usr/bin/env bash
# Times the built `tessolin --tamvo-signin-state` as a whole process against
# `secret-tool lookup` for the same item, in one private keyring session that
# holds a stored record. Prints hyperfine's table and the ratio of medians.
#
#   bench/signin_state.sh [PROGRAM]   (default build/release/bin/tessolin)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$repo/build/release/bin/tessolin}")
[[ -x $program ]] || { echo "build it first: tools/build release" >&2; exit 1; }

exec "$repo/tools/keyring-session" bash -s "$program" <<'INNER'
set -euo pipefail
program=$1
work=$(mktemp -d)
record='{"v":1,"user_id":"u-1","refresh_token":"abcdefghijklmnop","updated_at":1700000000000}'
# The entry as the shells store it: the record's JSON as UTF-16LE.
printf '%s' "$record" | iconv -f UTF-8 -t UTF-16LE |
  secret-tool store --label=shared.ir.tamvo.desktop.signin \
    service ir.tamvo.desktop.signin username shared target shared.ir.tamvo.desktop.signin
"$program" --tamvo-signin-state
hyperfine --warmup 5 --runs 60 --export-json "$work/times.json" -N \
  "$program --tamvo-signin-state" \
  "secret-tool lookup service ir.tamvo.desktop.signin username shared target shared.ir.tamvo.desktop.signin"
node -e '
  const r = require(process.argv[1]).results;
  const ms = (x) => (x.median * 1000).toFixed(1);
  console.log(`median: tessolin ${ms(r[0])} ms, secret-tool ${ms(r[1])} ms, ratio ${(r[0].median / r[1].median).toFixed(2)}`);
' "$work/times.json"
rm -rf "$work"
INNER
