#!/usr/bin/env bash
# Plays the bundled demo character. Without a display it runs under Xvfb for a short while,
# so the command also works on a headless machine.
set -euo pipefail
build=${1:-build}
player="$build/player/tuvo"
demo="$build/bin/demo.kpf"
args=()
[ -f "$demo" ] && args=("$demo")
if [ -n "${DISPLAY:-}" ]; then
  exec "$player" "${args[@]}"
fi
echo "run-demo: no DISPLAY; playing the demo under Xvfb for 10 seconds"
status=0
# The player gets the signal itself and ends through its Close path (exit code 0).
xvfb-run -a timeout --preserve-status -s TERM 10 "$player" "${args[@]}" || status=$?
# timeout's 124 means the character was still running when time was up: that is success here.
if [ "$status" -eq 124 ] || [ "$status" -eq 0 ]; then exit 0; fi
exit "$status"
