#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the genogram reader fuzzer.
# Usage: scripts/fuzz.sh [seconds]   (default 300)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    { apt-get update -qq && apt-get install -y -qq "$p" >/dev/null; }
done
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDURADOZEDI_FUZZ=ON -DDURADOZEDI_BUILD_APP=OFF -DDURADOZEDI_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target genogram_fuzz
mkdir -p build-fuzz/corpus
cp tests/data/*.json build-fuzz/corpus/
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
./build-fuzz/fuzz/genogram_fuzz -max_total_time="${1:-300}" -max_len=65536 -rss_limit_mb=4096 \
  -print_final_stats=1 build-fuzz/corpus
