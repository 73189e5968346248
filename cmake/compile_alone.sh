#!/usr/bin/env bash
# Compiler launcher of the compile-alone checks: runs the compile command
# (given -fsyntax-only, it writes no object) and then leaves an empty object
# where the build tool expects one, so that an unchanged unit counts as built.
set -euo pipefail
"$@"
object=""
previous=""
for argument in "$@"; do
    [ "$previous" = "-o" ] && object=$argument
    previous=$argument
done
if [ -n "$object" ]; then
    : >"$object"
fi
