#!/usr/bin/env bash
# Makes the README's screenshots on a virtual screen: the demo character without and
# with a compositor (window mask, then per-pixel alpha) and the editor's main window.
#   tools/screenshots.sh [BUILD] [OUT]   (defaults: build, docs/screenshots)
# Needs Xvfb; the composited picture also needs xcompmgr (skipped without it).
set -euo pipefail
build=${1:-build}
out=${2:-docs/screenshots}
player="$build/player/tuvo"
editor="$build/editor/tuvodesign"
grab="$build/tools/grabscreen"
demo="$build/bin/demo.kpf"
for f in "$player" "$editor" "$grab" "$demo"; do
  [ -e "$f" ] || { echo "screenshots: $f is missing; build first (cmake --build $build)" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "screenshots: Xvfb is not installed" >&2; exit 1; }
mkdir -p "$out"

# A private home, so no settings of the user's own change the pictures.
home=$(mktemp -d)
run=$(mktemp -d)
chmod 700 "$run"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$home" "$run"
}
trap cleanup EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x640x24 -nolisten tcp -br >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$run
export TUVO_REGISTRY_DIR=$home/registry SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do "$grab" /dev/null 2>/dev/null && break; sleep 0.1; done

# The demo walks in from its start; a few seconds in it is well on the screen.
shoot_demo() {
  "$player" "$demo" >/dev/null 2>&1 &
  local p=$!
  sleep 6
  "$grab" "$1"
  kill "$p" 2>/dev/null || true
  wait "$p" 2>/dev/null || true
}

shoot_demo "$out/demo-without-compositor.png"
if command -v xcompmgr >/dev/null; then
  xcompmgr >/dev/null 2>&1 &
  comp=$!
  pids+=($comp)
  sleep 1
  shoot_demo "$out/demo-with-compositor.png"
  kill "$comp" 2>/dev/null || true
else
  echo "screenshots: xcompmgr is not installed; no composited picture" >&2
fi

# The editor with the demo project open.
"$editor" "$(realpath "$demo")" >/dev/null 2>&1 &
ed=$!
pids+=($ed)
sleep 5
"$grab" "$out/editor-main-window.png"
kill "$ed" 2>/dev/null || true
echo "screenshots: written to $out"
