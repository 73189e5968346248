#!/usr/bin/env bash
# The package step asks for root only where it must and only through a sudo
# that exists: run against stand-ins for id, dpkg-query, apt-get and sudo on a
# PATH of their own, as root and as a plain user, with and without sudo.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# One machine: $1 the user id, $2 "sudo" when sudo is installed, $3 "missing"
# when packages are missing. Prints "exit code: what ran" on one line, then
# what the script printed.
machine() {
  local bin="$work/bin-$1-$2-$3"
  mkdir -p "$bin"
  for tool in grep cat; do ln -sf "$(command -v "$tool")" "$bin/$tool"; done
  printf '#!%s\necho %s\n' "$BASH" "$1" > "$bin/id"
  if [ "$3" = missing ]; then
    printf '#!%s\nexit 1\n' "$BASH" > "$bin/dpkg-query"
  else
    printf '#!%s\nprintf "install ok installed"\n' "$BASH" > "$bin/dpkg-query"
  fi
  printf '#!%s\necho -n "apt-get $1 " >> "%s/ran"\n' "$BASH" "$bin" > "$bin/apt-get"
  if [ "$2" = sudo ]; then
    printf '#!%s\necho -n "sudo " >> "%s/ran"\nexec "$@"\n' "$BASH" "$bin" > "$bin/sudo"
  fi
  chmod +x "$bin"/*
  local code=0
  PATH="$bin" "$BASH" "$root/scripts/install-deps.sh" > "$bin/out" 2>&1 || code=$?
  local ran
  ran=$(cat "$bin/ran" 2>/dev/null || true)
  echo "$code: ${ran% }"
  cat "$bin/out"
}

# $1 name, $2 the expected first line, $3 a text the output must hold ("" for none), then the machine.
expect() {
  local name=$1 first=$2 text=$3 output
  shift 3
  output=$(machine "$@")
  if [ "$(head -n 1 <<< "$output")" != "$first" ] || ! grep -qF -- "$text" <<< "$output"; then
    echo "FAIL $name: expected \"$first\" and \"$text\", got:"
    sed 's/^/  /' <<< "$output"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

expect "root without sudo installs directly" "0: apt-get update apt-get install" "" 0 none missing
expect "user with sudo installs through it" "0: sudo apt-get update sudo apt-get install" "" 1000 sudo missing
expect "user without sudo stops and says why" "1: " "needs root, and sudo is not installed" 1000 none missing
expect "nothing missing needs no root" "0: " "" 1000 none present

# The README's two commands run as written, and CI runs the second one.
readme_commands=$(sed -n '/^```sh$/,/^```$/p' "$root/README.md" | grep '^bash scripts/' | sed 's/ *#.*//')
if [ "$readme_commands" != $'bash scripts/run-demo.sh\nbash scripts/test.sh' ]; then
  echo "FAIL README commands: $readme_commands"
  failures=$((failures + 1))
fi
if ! grep -qx 'exec bash scripts/test.sh' "$root/.ci/run"; then
  echo "FAIL .ci/run does not run the README's test command"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
