#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test through CTest,
# then runs the logic tests once more under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
trap 'echo "wall time: $(( $(date +%s) - started )) s"' EXIT
bash scripts/install-deps.sh
source scripts/build-env.sh
jobs=$(nproc)

cmake -S . -B build/ci "${velmoro_build_flags[@]}"
cmake --build build/ci -j "$jobs"
ctest --test-dir build/ci --output-on-failure -j "$jobs" --timeout 600

# The sanitizer build holds only the logic library and its tests.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=CI -DCMAKE_CXX_FLAGS_CI="-O1 -g1" -DVELMORO_SANITIZE=ON \
  -DVELMORO_BUILD_UI=OFF -DVELMORO_BUILD_BOOTSTRAP=OFF
cmake --build build/asan -j "$jobs" --target velmoro_unit_tests
ctest --test-dir build/asan --output-on-failure -j "$jobs" -L unit --timeout 900
