#!/usr/bin/env bash
# Builds the benchmarks (as the default preset does, in build/default or in
# KELDA_BENCH_BUILD), writes the synthetic national-scale
# release and its workload, and runs every benchmark side by side, printing
# the ratios as a Markdown table at the end.
#
#   bench/run.sh [SPELLS] [benchmark options]     (SPELLS: default 100000)
#
# With KELDA_BENCH_WIN32=1 it also cross-builds the 32-bit DLL and measures,
# under Wine, the memory of a 32-bit process that prepares the release.
set -euo pipefail
cd "$(dirname "$0")/.."

spells=${1:-100000}
shift || true
build=${KELDA_BENCH_BUILD:-build/default}
release=$build/bench/release

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELDA_WERROR=ON \
  -DKELDA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target kelda kelda_bench kelda_bench_generate
"$build/bench/kelda_bench_generate" --out "$release" --spells "$spells"

echo "== $(uname -srm); $(nproc) cores; load: $(cut -d' ' -f1-3 /proc/loadavg); commit $(git rev-parse --short HEAD)"
"$build/bench/kelda_bench" --release "$release" --benchmark_color=false "$@"

if [ "${KELDA_BENCH_WIN32:-0}" = 1 ]; then
  win=$build/bench/win32
  cmake -S . -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release -DKELDA_BUILD_TOOLS=OFF -DKELDA_BUILD_TESTS=OFF \
    -DKELDA_BUILD_BENCH=ON >/dev/null
  cmake --build "$win" --target kelda_2223 kelda_bench_prepare_memory
  export WINEPREFIX=$PWD/$win/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  echo "== 32-bit process under Wine"
  wine "$win/bench/kelda_bench_prepare_memory.exe" "$win/src/plugin/KELDA_2223.dll" \
    "Z:$(realpath "$release" | tr / '\\')\\"
  wineserver -k || true
fi
