#!/usr/bin/env bash
# Fails when a C++ file of ours differs from the style in .clang-format.
# `bash scripts/check-format.sh --fix` formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run -Werror)
[ "${1:-}" = "--fix" ] && mode=(-i)
git ls-files -z -- '*.cpp' '*.h' '*.cxx' | xargs -0 -n 16 -P "$(nproc)" clang-format "${mode[@]}"
