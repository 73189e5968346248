#!/usr/bin/env bash
# Installs every Debian package the project needs (build, tests, demo, benchmarks).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
PKGS=(
  build-essential cmake ninja-build pkg-config git ccache clang-format
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-svg-dev qt6-webengine-dev
  qt6-httpserver-dev libqt6svg6 qt6-qpa-plugins
  qcoro-qt6-dev nlohmann-json3-dev libssl-dev libqrencode-dev zlib1g-dev libcurl4-openssl-dev
  openjdk-17-jdk-headless
  mingw-w64 wine64
  xvfb x11-apps imagemagick xauth
  zip unzip
  nginx-light curl
  libgl1-mesa-dri fonts-dejavu-core
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0
# Only installing needs root: as root apt runs as it is, otherwise through sudo
# where there is one (a fresh Debian logged in as root has none).
if [ "$(id -u)" -eq 0 ]; then
  elevate=()
elif command -v sudo >/dev/null 2>&1; then
  elevate=(sudo)
else
  echo "install-deps.sh: missing packages: ${missing[*]}" >&2
  echo "install-deps.sh: installing them needs root, and sudo is not installed: run this as root" >&2
  exit 1
fi
"${elevate[@]}" apt-get update -qq
"${elevate[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
