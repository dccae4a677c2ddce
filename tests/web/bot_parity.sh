#!/usr/bin/env bash
# The WebAssembly bot (under node) against the desktop bot: for the same seed and levels, every
# line, the save file and the event file must be the same, byte for byte.
#   bot_parity.sh DESKTOP_DUEL WEB_DUEL_JS
# Exit 77 (skipped) when the web build was not made (./test makes it).
set -uo pipefail
desktop="$1"
web="$2"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
if [ ! -f "$web" ]; then
  echo "No web build at $web (./test builds it): skipped"
  exit 77
fi
# shellcheck source=/dev/null
. "$root/tools/web.sh"
duel_web_env

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# Lines of the web build's stand-ins (haptics, links), where the desktop's headless run does
# nothing at all.
web_lines() { grep -v '(web, no ' "$1"; }

check() {  # check SEED LEVELS
  local seed="$1" levels="$2"
  local name="seed$seed-levels$levels"
  local d="$work/$name"
  mkdir -p "$d/desktop" "$d/web"
  "$desktop" --headless --levels "$levels" --seed "$seed" --data-dir "$d/desktop" >"$d/desktop.out" 2>&1
  local rd=$?
  node "$web" --headless --levels "$levels" --seed "$seed" --data-dir "$d/web" >"$d/web.raw" 2>&1
  local rw=$?
  web_lines "$d/web.raw" >"$d/web.out"
  local ok=1
  if [ $rd -ne 0 ] || [ $rw -ne 0 ]; then
    echo "FAIL $name: exit codes desktop $rd, web $rw"
    tail -n 5 "$d/web.raw"
    ok=0
  elif ! diff -u "$d/desktop.out" "$d/web.out" >"$d/diff"; then
    echo "FAIL $name: the lines differ"
    head -n 40 "$d/diff"
    ok=0
  else
    local f
    for f in SaveData.nak events.jsonl; do
      if ! cmp -s "$d/desktop/$f" "$d/web/$f"; then
        echo "FAIL $name: $f differs"
        ok=0
      fi
    done
  fi
  if [ $ok -eq 1 ]; then
    echo "ok $name: $(wc -l <"$d/desktop.out") lines, SaveData.nak and events.jsonl the same"
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
}

check 5 1
check 5 3
check 6 3
check 11 3
check 7 6

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
