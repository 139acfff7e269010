#!/usr/bin/env bash
# Thread scaling of `kelda group`: CPU time (task-clock) per spell and wall
# time at several --jobs values, runs interleaved over rounds so that a change
# in machine load hits every thread count alike. The load average is recorded
# before and after each run: figures taken on a busy machine say so.
#
#   bench/group_scaling.sh RELEASE WORKLOAD [KELDA...]
#
# Each KELDA is a kelda binary; when a libkelda_2223.so lies next to it, that
# plug-in is used (so a saved "before" build can be measured side by side
# with the current one). Default: build/default/tools/kelda/kelda.
# Environment: JOBS (default "1 2 4 8 15"), ROUNDS (default 3),
# GROUP_ARGS (extra arguments to kelda group, e.g. "--format csv").
# Each run is paired with a run on the workload's first spell only, whose
# cost (reading the data files, starting threads) is taken off: "net" figures
# are the cost of grouping the other spells.
# Prints one line per run and a Markdown table of medians at the end.
set -euo pipefail

if [ $# -lt 2 ]; then
  sed -n '2,18p' "$0" >&2
  exit 2
fi
release=$1
workload=$2
shift 2
kelda_bins=("$@")
[ ${#kelda_bins[@]} -gt 0 ] || kelda_bins=("$(dirname "$0")/../build/default/tools/kelda/kelda")
jobs_list=${JOBS:-1 2 4 8 15}
rounds=${ROUNDS:-3}
# shellcheck disable=SC2206
group_args=(${GROUP_ARGS:-})

spells=$(grep -c . "$workload" || true)
if head -c1 "$workload" | grep -q '[^{[:space:]]'; then
  spells=$((spells - 1)) # a CSV file's header line
fi
[ "$spells" -gt 0 ] || { echo "no spells in $workload" >&2; exit 2; }

use_perf=0
if command -v perf >/dev/null && perf stat -x, -e task-clock true >/dev/null 2>&1; then
  use_perf=1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if [ "$(head -c1 "$workload")" = "{" ]; then
  head -n1 "$workload" >"$out/first"
else
  head -n2 "$workload" >"$out/first"
fi

load() { cut -d' ' -f1-3 /proc/loadavg; }

# Prints "cpu_ms wall_s" for one run.
measure() {
  local bin=$1 jobs=$2 input=$3 dir
  dir=$(dirname "$bin")
  local env_lib=()
  [ -e "$dir/libkelda_2223.so" ] && env_lib=(env "LD_LIBRARY_PATH=$dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}")
  local cmd=("${env_lib[@]}" "$bin" group -q --data "$release" --jobs "$jobs" "${group_args[@]}"
    -o "$out/grouped" "$input")
  if [ $use_perf = 1 ]; then
    local start end
    start=$(date +%s.%N)
    perf stat -x, -e task-clock -o "$out/stat" "${cmd[@]}"
    end=$(date +%s.%N)
    awk -F, -v s="$start" -v e="$end" '$3 ~ /task-clock/ {printf "%.1f %.3f\n", $1, e - s}' "$out/stat"
  else
    /usr/bin/time -f '%U %S %e' -o "$out/stat" "${cmd[@]}"
    awk '{printf "%.1f %.3f\n", ($1 + $2) * 1000, $3}' "$out/stat"
  fi
}

echo "== $(uname -srm); $(nproc) cores; $spells spells; rounds $rounds; jobs $jobs_list;" \
  "$([ $use_perf = 1 ] && echo 'perf task-clock' || echo '/usr/bin/time user+sys')"
printf '%-6s %-5s %-4s %10s %8s %10s %8s %12s  %-16s %-16s %s\n' round jobs bin cpu_ms wall_s \
  fixed_cpu fixed_w net_us/spell load_before load_after kelda
: >"$out/runs"
for round in $(seq 1 "$rounds"); do
  for jobs in $jobs_list; do
    for i in "${!kelda_bins[@]}"; do
      before=$(load)
      read -r cpu_ms wall_s < <(measure "${kelda_bins[$i]}" "$jobs" "$workload")
      read -r fixed_ms fixed_s < <(measure "${kelda_bins[$i]}" "$jobs" "$out/first")
      after=$(load)
      net_us=$(awk -v c="$cpu_ms" -v f="$fixed_ms" -v n="$spells" 'BEGIN {printf "%.2f", (c - f) * 1000 / (n - 1)}')
      net_s=$(awk -v w="$wall_s" -v f="$fixed_s" 'BEGIN {printf "%.3f", w - f}')
      printf '%-6s %-5s %-4s %10s %8s %10s %8s %12s  %-16s %-16s %s\n' "$round" "$jobs" "$i" "$cpu_ms" \
        "$wall_s" "$fixed_ms" "$fixed_s" "$net_us" "$before" "$after" "${kelda_bins[$i]}"
      gross_us=$(awk -v c="$cpu_ms" -v n="$spells" 'BEGIN {printf "%.2f", c * 1000 / n}')
      echo "$i $jobs $gross_us $wall_s $net_us $net_s" >>"$out/runs"
    done
  done
done

echo
echo "Medians over $rounds rounds; \"vs 1 job\" compares with 1 job of the same binary;"
echo "speed-up = wall at 1 job / wall at N jobs; net = less the first-spell-only run:"
echo
echo "| bin | jobs | CPU µs/spell | net CPU µs/spell | net vs 1 job | wall s | net wall s | net speed-up |"
echo "|----:|-----:|-------------:|-----------------:|-------------:|-------:|-----------:|-------------:|"
sort -k1,1n -k2,2n "$out/runs" | awk '
  function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { key = $1 " " $2; cpu[key] = cpu[key] " " $3; wall[key] = wall[key] " " $4
    net[key] = net[key] " " $5; netw[key] = netw[key] " " $6
    if (!(key in seen)) { seen[key] = 1; order[++n] = key } }
  END {
    for (k = 1; k <= n; k++) {
      split(order[k], b, " ")
      c = median(cpu[order[k]]); w = median(wall[order[k]])
      nc = median(net[order[k]]); nw = median(netw[order[k]])
      if (b[2] == 1) { c1[b[1]] = nc; w1[b[1]] = nw }
      printf "| %s | %s | %.2f | %.2f | %s | %.3f | %.3f | %s |\n", b[1], b[2], c, nc,
        (b[1] in c1) ? sprintf("%+.1f%%", (nc / c1[b[1]] - 1) * 100) : "-", w, nw,
        (b[1] in w1) ? sprintf("%.2f", w1[b[1]] / nw) : "-"
    }
  }'
