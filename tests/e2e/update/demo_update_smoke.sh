#!/usr/bin/env bash
# One run of the demo build with the demo's own package key: the demo panel's
# update button (pressed by a line of script added to a copy of the panel)
# fetches the demo's signed package, streams it, installs; the demo shell's
# trust check takes the demo platform's debsig folders, `xdg-open` is a
# recording fake, and the shell ends with code 0. Prints what happened and
# keeps a screenshot of the progress.
#
#   tests/e2e/update/demo_update_smoke.sh [BUILD_DIR]   (default build/demo)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
tree=$(realpath "${1:-$repo/build/demo}")

if [[ ${TQ_SMOKE_INNER:-} != 1 ]]; then
  export TQ_SMOKE_INNER=1
  exec "$repo/tools/x-session" "$repo/tools/keyring-session" "$0" "$tree"
fi

# ---- inside a private X display and session ----
work=$TQ_SESSION_ROOT/smoke
mkdir -p "$work/bin" "$work/tmp"
cat >"$work/bin/xdg-open" <<FAKE
#!/bin/sh
printf '%s\n' "\$@" > '$work/xdg-open.args'
FAKE
chmod 0700 "$work/bin/xdg-open"
sed 's#</body>#<script>addEventListener("load", () => setTimeout(() => document.getElementById("update-button").click(), 1000));</script>\n</body>#' \
  "$repo/demo/pages/panel.html" >"$work/panel.html"

platform_pid=""
trap '[[ -n $platform_pid ]] && kill "$platform_pid" 2>/dev/null; wait 2>/dev/null' EXIT
"$tree/demo/tamvo-demo-platform" --page "/app/tessolin/update-smoke=$work/panel.html" \
  >"$work/platform.out" 2>&1 &
platform_pid=$!
for _ in $(seq 1 200); do
  grep -q ready "$work/platform.out" 2>/dev/null && break
  sleep 0.05
done
state=$XDG_RUNTIME_DIR/tamvo-demo
control=$(cat "$state/control-port")
echo "demo debsig folders: $(cd "$state/debsig" && find . -type f | sort | tr '\n' ' ')"

TAMVO_SIGNIN_DIR=$TQ_SESSION_ROOT/signin PATH="$work/bin:$PATH" TMPDIR=$work/tmp \
  "$tree/bin/tessolin" "https://app.tamvo.example/app/tessolin/update-smoke" >"$work/shell.log" 2>&1 &
shell_pid=$!

# The panel's load report, then the update's.
reports=$(curl -s --max-time 70 "http://127.0.0.1:$control/__demo/reports?count=2&timeout_ms=60000")
import -window root "$tree/update-smoke.png" 2>/dev/null || true
start=$(date +%s.%N)
status=0
wait "$shell_pid" || status=$?
end=$(date +%s.%N)
node -e '
  const reports = JSON.parse(process.argv[1]);
  const update = reports.map((r) => r.body).find((b) => b.page === "update");
  if (!update) { console.log("no update report"); process.exit(1); }
  const steps = update.steps.map((s) => s.name);
  console.log("update ok:", update.ok, update.error || "");
  console.log("steps:", steps[0], "+", steps.filter((n) => n === "tamvo_update_chunk").length, "chunks +", steps[steps.length - 1]);
  console.log("progress events:", update.progress.length, "last", JSON.stringify(update.progress[update.progress.length - 1]));
  console.log("install replied:", JSON.stringify(update.steps[update.steps.length - 1].value));
' "$reports"
echo "xdg-open was given: $(cat "$work/xdg-open.args" 2>/dev/null || echo nothing)"
echo "shell exit code $status, $(node -e "console.log(($end - $start).toFixed(2))") s after the report"
echo "screenshot: $tree/update-smoke.png"
[[ $status == 0 && -s $work/xdg-open.args ]]
