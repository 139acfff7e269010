#!/usr/bin/env bash
# What the trace hooks of `kelda explain` cost the plug-in when no trace is
# passed: the same commit built twice, with the hooks (the normal build, a
# null trace) and with them compiled out (-DKELDA_TRACE_HOOKS=OFF), BM_Process
# of each run alternately, REPS times each. Prints every pair, the median
# time of each build, the median ratio and the spread of the pair ratios;
# then the instructions CS_Process retires on the first INSTR_SPELLS spells
# of the workload in each build, counted by valgrind (exact, unlike times
# on a loaded machine).
#
#   bench/trace_hooks.sh [REPS] [SPELLS] [INSTR_SPELLS]   (defaults: 11, 20000, 2000)
#
# Build folders: build/bench-trace-on and build/bench-trace-off.
set -euo pipefail
cd "$(dirname "$0")/.."

reps=${1:-11}
spells=${2:-20000}
instr_spells=${3:-2000}
jobs=${KELDA_BENCH_JOBS:-4}
on=build/bench-trace-on
off=build/bench-trace-off
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELDA_WERROR=ON -DKELDA_BUILD_BENCH=ON
        -DKELDA_BUILD_TESTS=OFF -DKELDA_BUILD_TOOLS=OFF)

cmake -S . -B "$on" "${common[@]}" -DKELDA_TRACE_HOOKS=ON >/dev/null
cmake -S . -B "$off" "${common[@]}" -DKELDA_TRACE_HOOKS=OFF >/dev/null
cmake --build "$on" -j "$jobs" --target kelda_bench kelda_bench_generate \
  kelda_bench_process_workload >/dev/null
cmake --build "$off" -j "$jobs" --target kelda_bench kelda_bench_process_workload >/dev/null
release=$on/bench/release/
"$on/bench/kelda_bench_generate" --out "$release" --spells "$spells" >/dev/null

# Mean microseconds per CS_Process of one run of one build.
measure() {
  "$1/bench/kelda_bench" --release "$release" --benchmark_filter='^BM_Process/all$' \
    --benchmark_min_time=2 2>/dev/null | awk '$1 == "BM_Process/all" && $3 == "us" { print $2 }'
}

echo "== $(uname -srm); $(nproc) cores; load: $(cut -d' ' -f1-3 /proc/loadavg); commit $(git rev-parse --short HEAD)"
results=()
for ((i = 1; i <= reps; i++)); do
  # Alternate which build goes first, so a drift in load favours neither.
  if ((i % 2)); then a=$(measure "$on"); b=$(measure "$off"); else b=$(measure "$off"); a=$(measure "$on"); fi
  echo "run $i: hooks, null trace ${a} us; compiled out ${b} us"
  results+=("$a $b")
done
printf '%s\n' "${results[@]}" | python3 -c '
import statistics, sys
pairs = [tuple(map(float, line.split())) for line in sys.stdin if line.strip()]
on = [a for a, _ in pairs]; off = [b for _, b in pairs]
ratios = sorted(a / b for a, b in pairs)
print(f"median: hooks with a null trace {statistics.median(on):.3f} us, compiled out {statistics.median(off):.3f} us")
print(f"median ratio {statistics.median(on) / statistics.median(off):.4f}; "
      f"pair ratios: median {statistics.median(ratios):.4f}, min {ratios[0]:.4f}, max {ratios[-1]:.4f}")
'

# Instructions retired inside CS_Process, both builds.
instructions() {
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --toggle-collect=CS_Process --callgrind-out-file="$out" \
    "$1/bench/kelda_bench_process_workload" "$release" "${release}workload.jsonl" "$instr_spells" \
    >/dev/null 2>&1
  awk '/^(summary|totals):/ { print $2; exit }' "$out"
  rm -f "$out"
}
a=$(instructions "$on")
b=$(instructions "$off")
python3 -c "a, b = $a, $b; print(f'instructions in CS_Process, $instr_spells spells: hooks with a null trace {a:,}, compiled out {b:,}, ratio {a / b:.4f}')"
