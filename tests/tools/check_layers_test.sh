#!/usr/bin/env bash
# The layer check on a small tree of its own: a clean order passes; an include that reaches up,
# a folder in no layer and an allow line that no longer happens each fail, naming the place.
set -uo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/tools/check_layers.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
failures=0

expect() {  # expect STATUS TEXT: run the check on the tree, compare its status, look for TEXT
    local want="$1" text="$2" out status
    out="$("$check" "$tree" 2>&1)"
    status=$?
    if [ "$status" -ne "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
        echo "FAILED: wanted status $want and \"$text\"; got status $status:"
        echo "$out"
        failures=$((failures + 1))
    fi
}

mkdir -p "$tree/tools" "$tree/src/low" "$tree/src/mid/inner" "$tree/src/top" "$tree/src/pair/a" "$tree/src/pair/b"
cat >"$tree/tools/layers.txt" <<'LAYERS'
# lowest first
low
pair/a pair/b
mid/inner
mid
top
LAYERS
printf '#pragma once\n' >"$tree/src/low/Low.h"
printf '#include "low/Low.h"\n#include <vector>\n' >"$tree/src/mid/Mid.h"
printf '#include "mid/Mid.h"\n#include "mid/inner/Inner.h"\n' >"$tree/src/top/Top.cpp"
printf '#include "low/Low.h"\n' >"$tree/src/mid/inner/Inner.h"
# Two folders of one layer may include each other.
printf '#include "pair/b/B.h"\n' >"$tree/src/pair/a/A.h"
printf '#include "pair/a/A.h"\n' >"$tree/src/pair/b/B.h"
expect 0 "every include under src/ keeps the order"

# The inner folder is a layer below its parent: it may not include the parent.
printf '#include "low/Low.h"\n  #  include "mid/Mid.h"\n' >"$tree/src/mid/inner/Inner.h"
expect 1 'src/mid/inner/Inner.h:2: includes "mid/Mid.h": mid/inner (layer 3)'

# A known crossing may be allowed, once, by name.
echo "allow mid/inner/Inner.h -> mid/Mid.h" >>"$tree/tools/layers.txt"
expect 0 "every include under src/ keeps the order"

# An allow line whose crossing is gone must go too.
printf '#include "low/Low.h"\n' >"$tree/src/mid/inner/Inner.h"
expect 1 '"allow mid/inner/Inner.h -> mid/Mid.h" no longer happens'
sed -i '/^allow/d' "$tree/tools/layers.txt"

# Every folder under src/ belongs to a layer.
mkdir -p "$tree/src/stray"
printf '#include "low/Low.h"\n' >"$tree/src/stray/S.cpp"
expect 1 "src/stray/S.cpp: its folder is in no layer"
rm -r "$tree/src/stray"

# Low reaching up to the top.
printf '#include "top/Top.h"\n' >"$tree/src/low/Low.cpp"
expect 1 'src/low/Low.cpp:1: includes "top/Top.h": low (layer 1) may include only its own layer and those below; top is layer 5'

[ "$failures" -eq 0 ] && echo "check_layers: all cases as expected"
exit "$failures"
