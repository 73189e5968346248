#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test through CTest,
# then runs the logic tests once more under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# Optimised lightly and without debug information: CI time goes into compiling.
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=CI -DCMAKE_CXX_FLAGS_CI="-O1"
cmake --build build/ci -j "$jobs"
ctest --test-dir build/ci --output-on-failure -j "$jobs" --timeout 600

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=CI -DCMAKE_CXX_FLAGS_CI="-O1 -g1" -DVELMORO_SANITIZE=ON \
  -DVELMORO_BUILD_UI=OFF -DVELMORO_BUILD_BOOTSTRAP=OFF
cmake --build build/asan -j "$jobs" --target velmoro_unit_tests
ctest --test-dir build/asan --output-on-failure -j "$jobs" -L unit --timeout 900
