#!/usr/bin/env bash
# The compile-alone checks fail where they must, on a small project of their
# own: a header that uses std::optional without including <optional> (a
# precompiled prelude would have supplied it), a source that compiles in its
# unity batch only because the file before it included <memory>, a header that
# its own source includes first, so that compiling the source alone is its
# check, and one whose only source has a precompiled header before it, which
# is no such check. The same project with the includes written passes.
# Usage: test_compile_alone.sh <folder of VelmoroHeaderCheck.cmake> <cmake> [generator]
set -euo pipefail
modules=$1
cmake=$2
generator=${3:-Ninja}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A project in $1; with $2 = fixed, the missing includes are written.
project() {
    local root=$1 optional="" memory=""
    if [ "$2" = fixed ]; then
        optional="#include <optional>"
        memory="#include <memory>"
    fi
    mkdir -p "$root/src/demo"
    cat >"$root/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(compile_alone_fixture LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
set(VELMORO_HEADER_CHECK ON)
include($modules/VelmoroHeaderCheck.cmake)
add_library(demo STATIC src/demo/first.cpp src/demo/second.cpp src/demo/third.cpp)
target_include_directories(demo PUBLIC src)
set_target_properties(demo PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
add_library(prelude_user STATIC src/demo/fourth.cpp)
target_include_directories(prelude_user PUBLIC src)
target_precompile_headers(prelude_user PRIVATE <memory>)
velmoro_header_check(demo_headers demo LIBRARIES demo)
velmoro_source_check(demo)
CMAKE
    printf '#pragma once\n%s\nstruct Holder {\n    std::optional<int> value;\n};\n' "$optional" \
        >"$root/src/demo/holder.h"
    printf '#include <memory>\n#include <optional>\n\nint first() { return 1; }\n' >"$root/src/demo/first.cpp"
    printf '%s\nstd::unique_ptr<int> second() { return std::make_unique<int>(2); }\n' "$memory" \
        >"$root/src/demo/second.cpp"
    printf '#pragma once\n%s\nstd::unique_ptr<int> third();\n' "$memory" >"$root/src/demo/third.h"
    printf '#include "demo/third.h"\n\nstd::unique_ptr<int> third() { return {}; }\n' >"$root/src/demo/third.cpp"
    printf '#pragma once\n%s\nstd::unique_ptr<int> fourth();\n' "$memory" >"$root/src/demo/fourth.h"
    printf '#include "demo/fourth.h"\n\nstd::unique_ptr<int> fourth() { return {}; }\n' >"$root/src/demo/fourth.cpp"
}

failed=0
fail() {
    echo "FAIL: $1"
    cat "$work/out"
    failed=1
}

for variant in broken fixed; do
    root="$work/$variant"
    project "$root" "$variant"
    "$cmake" -S "$root" -B "$root/build" -G "$generator" >"$work/out" 2>&1 || { fail "$variant: configure"; continue; }
    # The unity batch hides what is missing.
    "$cmake" --build "$root/build" --target demo prelude_user >"$work/out" 2>&1 || { fail "$variant: the libraries themselves"; continue; }
    status=0
    "$cmake" --build "$root/build" --target velmoro_alone_check -- -k 0 >"$work/out" 2>&1 || status=$?
    if [ "$variant" = fixed ]; then
        [ "$status" -eq 0 ] || fail "fixed: the checks fail on files that compile alone"
        continue
    fi
    [ "$status" -ne 0 ] || fail "broken: the checks pass"
    grep -q "holder.h.*optional" "$work/out" || fail "broken: the header without <optional> is not named"
    grep -q "second.cpp.*unique_ptr" "$work/out" || fail "broken: the source without <memory> is not named"
    grep -q "third.h.*unique_ptr" "$work/out" || fail "broken: the header its source includes first is not checked"
    # That header needs no unit of its own; the one without a source does.
    [ ! -e "$root/build/header_check/demo/third.h.cpp" ] || fail "broken: a covered header got a unit of its own"
    [ -e "$root/build/header_check/demo/holder.h.cpp" ] || fail "broken: the header without a source got no unit"
    grep -q "fourth.h.*unique_ptr" "$work/out" || fail "broken: a header checked only behind a precompiled header"
done
[ "$failed" -eq 0 ] && echo "The compile-alone checks catch a missing include and pass without one."
exit "$failed"
