#!/usr/bin/env bash
# Fails when an #include under src/ reaches a layer above its own file's layer.
# The layers are listed in tools/layers.txt, lowest first; see the comments there.
# Usage: tools/check_layers.sh [REPO]   (default: the repository this script is in)
set -euo pipefail
repo="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$repo"

# Reads a layers file and every #include "..." under src/, then judges each include.
# A batch of files without any include makes grep report "no match": not a failure here.
{ find src -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.cc' -o -name '*.hpp' \) -print0 | sort -z |
    xargs -0 grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null || true; } |
    awk -v layers="${DUEL_LAYERS_FILE:-tools/layers.txt}" '
    function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
    # The module (a listed folder under src/) that holds `path`, by the longest listed prefix.
    function moduleOf(path,    best, m) {
        best = ""
        for (m in rank) if (index(path, m "/") == 1 && length(m) > length(best)) best = m
        return best
    }
    BEGIN {
        n = 0
        while ((getline line < layers) > 0) {
            ++lineNo
            sub(/#.*/, "", line)
            line = trim(line)
            if (line == "") continue
            if (line ~ /^allow /) {
                # allow FILE -> INCLUDE: a crossing that is known and still to be removed.
                split(substr(line, 7), parts, /[ \t]*->[ \t]*/)
                allowed[trim(parts[1]) " -> " trim(parts[2])] = lineNo
                continue
            }
            ++n
            count = split(line, mods, /[ \t]+/)
            for (i = 1; i <= count; ++i) {
                if (mods[i] in rank) { printf "%s:%d: %s is listed twice\n", layers, lineNo, mods[i]; bad = 1 }
                rank[mods[i]] = n
                members[n] = members[n] (members[n] == "" ? "" : " ") mods[i]
            }
        }
        if (n == 0) { printf "%s: no layers listed\n", layers; exit 2 }
    }
    {
        # file:line:#include "x"
        split($0, f, ":")
        file = f[1]; num = f[2]
        match($0, /"[^"]*"/)
        inc = substr($0, RSTART + 1, RLENGTH - 2)
        src = substr(file, 5)   # without "src/"
        from = moduleOf(src)
        if (from == "") {
            if (!(file in unlisted)) { printf "%s: its folder is in no layer of %s\n", file, layers; unlisted[file] = 1; bad = 1 }
            next
        }
        to = moduleOf(inc)
        if (to == "" || rank[to] <= rank[from]) next
        key = src " -> " inc
        if (key in allowed) { seen[key] = 1; next }
        printf "%s:%s: includes \"%s\": %s (layer %d) may include only its own layer and those below; %s is layer %d\n",
               file, num, inc, from, rank[from], to, rank[to]
        bad = 1
    }
    END {
        for (key in allowed) if (!(key in seen)) {
            printf "%s:%d: \"allow %s\" no longer happens: remove the line\n", layers, allowed[key], key
            bad = 1
        }
        if (bad) exit 1
        printf "layers: every include under src/ keeps the order of %s\n", layers
    }'
