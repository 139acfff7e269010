#!/usr/bin/env bash
# Builds the benchmarks (as the default preset does, in build/default or in
# KELDA_BENCH_BUILD), writes the synthetic national-scale
# release and its workload, and runs every benchmark side by side, printing
# the ratios as a Markdown table at the end.
#
#   bench/run.sh [SPELLS] [benchmark options]     (SPELLS: default 100000)
#
# With KELDA_BENCH_WIN32=1 it also cross-builds the 32-bit DLL and measures,
# under Wine, the memory of a 32-bit process that prepares the release and
# reloads it while grouping, and CS_Process against the parse-and-write
# floor in that process. bench/results.sh runs the figures RESULTS.md
# tabulates, in rounds, and prints the table.
#
# Debian's libsimdjson-dev is installed when missing (as root), for
# kelda_bench's simdjson floor; without it that benchmark is not built.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! dpkg -s libsimdjson-dev >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y libsimdjson-dev >/dev/null ||
      echo "libsimdjson-dev not installed: kelda_bench runs without the simdjson floor"
  else
    echo "not root: libsimdjson-dev not installed, kelda_bench runs without the simdjson floor"
  fi
fi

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
  cmake --build "$win" --target kelda_2223 kelda_bench_prepare_memory kelda_bench_process_ratio
  export WINEPREFIX=$PWD/$win/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  windows_release="Z:$(realpath "$release" | tr / '\\')\\"
  echo "== 32-bit process under Wine"
  wine "$win/bench/kelda_bench_prepare_memory.exe" "$win/src/plugin/KELDA_2223.dll" \
    "$windows_release" "${windows_release}workload.jsonl"
  wine "$win/bench/kelda_bench_process_ratio.exe" "$win/src/plugin/KELDA_2223.dll" \
    "$windows_release" "${windows_release}workload.jsonl"
  wineserver -k || true
fi
