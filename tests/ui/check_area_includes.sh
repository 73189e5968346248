#!/usr/bin/env bash
# Fails when the UI's folders include each other the wrong way: a screen area
# (src/ui/screens/<area>/) includes only its own files and the modules below
# the areas (widgets/, theme/, webview/, windows/); only app/ and entry/ put
# areas together, and nothing below them includes app/ or entry/. In the logic
# (src/core/), the controllers of state/ sit on top: no other folder includes
# them (start-up code that did would depend on what it starts).
# Usage: check_area_includes.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"
# A wrong root has nothing to read, which must not pass as nothing found.
for folder in src/ui src/core; do
    if [ ! -d "$folder" ]; then
        echo "$root has no $folder to check." >&2
        exit 1
    fi
done

# grep exits 1 when nothing matches and 2 when it cannot read: only 2 is a failure.
# Usage: grep_in FOLDER GREP_ARGUMENTS...
grep_in() {
    local folder=$1 status=0
    shift
    grep -rE "$@" --include='*.h' --include='*.cpp' "$folder" || status=$?
    if [ "$status" -gt 1 ]; then
        echo "Cannot read the sources under $root/$folder." >&2
        exit 1
    fi
}
grep_ui() { grep_in src/ui "$@"; }

ui_includes=$(grep_ui -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*"ui/')
if [ -z "$ui_includes" ]; then
    echo "No include of ui/ found under $root/src/ui: not the launcher's sources." >&2
    exit 1
fi

# Sets `module` to the folder a path under ui/ belongs to: "screens/<area>" or the top folder.
module_of() {
    local path=${1#src/}
    path=${path#ui/}
    case $path in
    screens/*/*)
        path=${path#screens/}
        module="screens/${path%%/*}"
        ;;
    */*) module=${path%%/*} ;;
    *) module="" ;;
    esac
}

found=0
while IFS= read -r line; do
    file=${line%%:*}
    included=${line#*:}
    included=${included#*\"}
    included=${included%%\"*}
    module_of "$file"
    from=$module
    module_of "$included"
    to=$module
    [ "$from" = "$to" ] && continue
    case $from in app | entry) continue ;; esac
    case $to in
    screens/* | app | entry) ;;
    *) continue ;;
    esac
    echo "$file includes $included ($from may not include $to)"
    found=1
done <<<"$(sort <<<"$ui_includes")"
climbing=$(grep_ui -l '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*\.\./')
if [ -n "$climbing" ]; then
    echo "$climbing"
    echo "(these include a path with ../: name it from ui/)"
    found=1
fi


if [ -z "$(grep_in src/core -l '^[[:space:]]*#[[:space:]]*include[[:space:]]*"core/')" ]; then
    echo "No include of core/ found under $root/src/core: not the launcher's sources." >&2
    exit 1
fi
while IFS= read -r line; do
    [ -n "$line" ] || continue
    case $line in src/core/state/*) continue ;; esac
    echo "${line%%:*} includes a controller of state/ (only state/ itself may)"
    found=1
done <<<"$(grep_in src/core -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*"core/state/' | sort)"

if [ "$found" -ne 0 ]; then
    echo "Folders include each other the wrong way (see above)."
    exit 1
fi
echo "UI areas include only their own files and the modules below them; only state/ includes state/."
