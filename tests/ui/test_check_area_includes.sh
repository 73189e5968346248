#!/usr/bin/env bash
# The area include check fails where it must: on a root without the UI's or
# the logic's sources, on an area that includes another area, on a climbing
# include, on start-up code that includes a controller, and passes on a small
# tree that keeps the rules.
set -euo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check_area_includes.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
expect() {
    local want=$1 name=$2 root=$3 status=0
    bash "$check" "$root" >"$work/out" 2>&1 || status=$?
    if { [ "$want" = pass ] && [ "$status" -ne 0 ]; } || { [ "$want" = fail ] && [ "$status" -eq 0 ]; }; then
        echo "FAIL: $name: expected the check to $want (exit $status):"
        cat "$work/out"
        failed=1
    else
        echo "ok: $name"
    fi
}

# A tree of two areas and a widget over a controller and start-up code; $2 is
# what the game area's source includes, $3 what the start-up source includes.
tree() {
    local root="$work/$1"
    mkdir -p "$root/src/ui/screens/game" "$root/src/ui/screens/home" "$root/src/ui/widgets" \
        "$root/src/core/state" "$root/src/core/startup" "$root/src/core/utils"
    echo '#pragma once' >"$root/src/ui/widgets/button.h"
    echo '#pragma once' >"$root/src/ui/screens/home/home_page.h"
    printf '#include "ui/widgets/button.h"\n#include "%s"\n' "$2" >"$root/src/ui/screens/game/game_page.cpp"
    echo '#pragma once' >"$root/src/core/utils/text.h"
    printf '#include "core/startup/root_zone.h"\n' >"$root/src/core/state/session.cpp"
    printf '#include "%s"\n' "${3:-core/utils/text.h}" >"$root/src/core/startup/root_zone.cpp"
    echo "$root"
}

mkdir -p "$work/empty"
expect fail "empty root" "$work/empty"
mkdir -p "$work/no-includes/src/ui" "$work/no-includes/src/core"
expect fail "UI folder without includes" "$work/no-includes"
mkdir -p "$work/no-core"
cp -r "$(tree ui-only ui/screens/game/game_page.h)/src" "$work/no-core/"
rm -rf "$work/no-core/src/core"
expect fail "no logic folder" "$work/no-core"
expect pass "rules kept" "$(tree kept ui/screens/game/game_page.h)"
expect fail "area includes another area" "$(tree crossing ui/screens/home/home_page.h)"
expect fail "climbing include" "$(tree climbing ../home/home_page.h)"
expect fail "start-up includes a controller" "$(tree startup-state ui/screens/game/game_page.h core/state/session.h)"
exit "$failed"
