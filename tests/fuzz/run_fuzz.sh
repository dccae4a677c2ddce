#!/usr/bin/env bash
# Builds the save-file fuzz target with clang (libFuzzer + AddressSanitizer) and runs it.
#   tests/fuzz/run_fuzz.sh [SECONDS] [BUILD_DIR]     (default: 60 seconds)
# Crashes are written to BUILD_DIR/crashes; copy them into tests/fuzz/regressions/ once fixed,
# where the regression test replays them.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-60}"
out="${2:-$root/build/fuzz}"
mkdir -p "$out/corpus" "$out/crashes"

cxx="$(command -v clang++ || command -v clang++-14 || true)"
if [ -z "$cxx" ]; then
  echo "clang++ is missing (./test installs clang)" >&2
  exit 1
fi

srcs=(
  "$here/SaveFileFuzz.cpp"
  "$root/src/account/AccountCodec.cpp"
  "$root/src/account/AccountGraph.cpp"
  "$root/src/account/AccountData.cpp"
  "$root/src/account/UpgradeType.cpp"
  "$root"/src/platform/nrbf/*.cpp
)
bin="$out/save_fuzz"
if [ ! -x "$bin" ] || [ -n "$(find "${srcs[@]}" "$root/src/account" "$root/src/platform/nrbf" -newer "$bin" -print -quit)" ]; then
  "$cxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" "${srcs[@]}" -o "$bin"
fi

# Regressions first: every input that once crashed must now pass.
if compgen -G "$here/regressions/*" >/dev/null; then
  "$bin" -runs=0 "$here"/regressions/*
fi

cp -n "$here"/corpus/* "$out/corpus/" 2>/dev/null || true
"$bin" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$out/crashes/" -print_final_stats=1 "$out/corpus"
