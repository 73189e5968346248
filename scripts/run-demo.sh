#!/usr/bin/env bash
# Installs what is needed, builds a development build (every service at the
# local demo services), starts the demo services and opens the launcher's main
# window against them. Without a display the window runs under Xvfb: the script
# waits for the readiness file, saves a screenshot under build/demo, prints its
# path and stops everything it started.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh

source scripts/build-env.sh
# Same flags as the test build: only the few files that read the development
# switch compile anew, the rest comes from the compiler cache.
build="$root/build/demo"
cmake -S . -B "$build" "${velmoro_build_flags[@]}" -DVELMORO_DEV_BUILD=ON
cmake --build "$build" -j "$(nproc)"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

services="$build/bin/velmoro-demo-services"
if [ -x "$services" ]; then
  "$services" --port 18765 > "$work/services.log" 2>&1 &
  pids+=($!)
  sleep 0.5
  echo "demo services: $(head -n 1 "$work/services.log" 2>/dev/null || echo 'http://127.0.0.1:18765')"
else
  echo "demo services not built ($services missing); starting the launcher alone"
fi

mkdir -p "$work/home"
ready="$work/bootstrap/ready.json"
launcher=(env HOME="$work/home" "$build/bin/velmoro_launcher" "--bootstrap-ready-file=$ready")

if [ -n "${DISPLAY:-}" ]; then
  # A real display: the player closes the window.
  "${launcher[@]}"
  exit 0
fi

display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
DISPLAY="$display" QT_QPA_PLATFORM=xcb "${launcher[@]}" > "$work/launcher.log" 2>&1 &
pids+=($!)

for _ in $(seq 300); do
  [ -f "$ready" ] && break
  sleep 0.1
done
if [ ! -f "$ready" ]; then
  echo "the launcher wrote no readiness file within 30 s" >&2
  cat "$work/launcher.log" >&2
  exit 1
fi
sleep 1 # the window set-up runs right after the first frame
screenshot="$build/screenshot.png"
DISPLAY="$display" import -window root "$screenshot"
echo "screenshot: $screenshot"
