#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs one of them.
# Usage: scripts/fuzz.sh [target] [seconds]
#   target: genogram_fuzz (default, the genogram reader and rules),
#           backup_fuzz (the backup reader and restore), json_fuzz (the JSON reader),
#           layout_fuzz (the automatic layout and the drawing of every accepted document)
#   seconds: default 300
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-genogram_fuzz}"
seconds="${2:-300}"
case "$target" in
  genogram_fuzz | backup_fuzz | json_fuzz | layout_fuzz) ;;
  *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    { apt-get update -qq && apt-get install -y -qq "$p" >/dev/null; }
done
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDURADOZEDI_FUZZ=ON -DDURADOZEDI_BUILD_APP=OFF -DDURADOZEDI_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "$target"
corpus="build-fuzz/corpus-$target"
mkdir -p "$corpus"
cp tests/data/*.json "$corpus/"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
"./build-fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="build-fuzz/$target-" "$corpus"
