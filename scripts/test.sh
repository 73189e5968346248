#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test through CTest.
# Each test is compiled once: the main build holds the UI, demo-services and
# system tests, the sanitizer build (AddressSanitizer + UBSan) the logic tests.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
trap 'echo "wall time: $(( $(date +%s) - started )) s"' EXIT
bash scripts/install-deps.sh
# Style first: it takes a second and needs no build.
bash scripts/check-format.sh
source scripts/build-env.sh
jobs=$(nproc)
# The tests spend most of their time waiting (on two cores a suite keeps them
# about a third busy), so a few more run at once than there are cores.
test_jobs=$(( jobs + 4 ))

# The unity batches hide a header or source that compiles only after another
# file of its batch: every header, and every source of the unity-built
# libraries, is also compiled alone, for errors only and with nothing forced
# in before it (target velmoro_alone_check, cmake/VelmoroHeaderCheck.cmake).
cmake -S . -B build/ci "${velmoro_build_flags[@]}" -DVELMORO_LOGIC_TESTS=OFF -DVELMORO_HEADER_CHECK=ON
cmake --build build/ci -j "$jobs"
ctest --test-dir build/ci --output-on-failure -j "$test_jobs" --timeout 600

# Unoptimised: the sanitizers cost most of their compile time in the optimiser,
# and the logic tests run quickly enough without it.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=CI -DCMAKE_CXX_FLAGS_CI="-O0 -g1" -DVELMORO_SANITIZE=ON \
  -DVELMORO_BUILD_UI=OFF -DVELMORO_BUILD_BOOTSTRAP=OFF -DVELMORO_OTHER_TESTS=OFF
cmake --build build/asan -j "$jobs" --target velmoro_unit_tests
ctest --test-dir build/asan --output-on-failure -j "$test_jobs" -L unit --timeout 900
