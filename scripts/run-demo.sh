#!/usr/bin/env bash
# Installs what is needed, builds a development build (every service at the
# local demo services), starts the demo services and opens the launcher's main
# window against them. Without a display the window runs under Xvfb: the script
# waits for the readiness file, saves a screenshot under build/demo, prints its
# path and stops everything it started.
#
#   scripts/run-demo.sh [--sign-in]
#
# Without options the window opens on the welcome screen.
# --sign-in: the launcher signs in with the demo account "demo" of the demo
# services through its sign-in screen, as a player would: it fills the two
# fields and presses the button. The account goes to the launcher in an owner-only file named by
# VELMORO_DEMO_SIGN_IN_FILE (read once and deleted by the development build),
# never in the process arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
sign_in=0
for argument in "$@"; do
  case "$argument" in
    --sign-in) sign_in=1 ;;
    *) echo "usage: $0 [--sign-in]" >&2; exit 2 ;;
  esac
done
bash scripts/install-deps.sh

source scripts/build-env.sh
# Same flags as the test build: only the few files that read the development
# switch compile anew, the rest comes from the compiler cache. The demo needs
# no tests, benchmarks or Windows bootstrap.
build="$root/build/demo"
cmake -S . -B "$build" "${velmoro_build_flags[@]}" -DVELMORO_DEV_BUILD=ON \
  -DVELMORO_LOGIC_TESTS=OFF -DVELMORO_OTHER_TESTS=OFF -DVELMORO_BUILD_BOOTSTRAP=OFF -DVELMORO_BUILD_BENCH=OFF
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
if [ "$sign_in" = 1 ]; then
  account="$work/demo-sign-in"
  (umask 077 && printf 'demo\nvelmoro-demo\n' > "$account")
  launcher=(env HOME="$work/home" VELMORO_DEMO_SIGN_IN_FILE="$account" "$build/bin/velmoro_launcher"
            "--bootstrap-ready-file=$ready")
fi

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
if [ "$sign_in" = 1 ]; then
  sleep 3 # the sign-in and the first catalogue load
fi
screenshot="$build/screenshot.png"
DISPLAY="$display" import -window root "$screenshot"
echo "screenshot: $screenshot"
