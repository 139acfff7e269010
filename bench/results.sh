#!/usr/bin/env bash
# Every benchmark of the grouping-speed work in one go, and the figures for
# RESULTS.md at the end as a Markdown table, with the machine, the load
# averages and the commit:
#
#   - CS_Process against the RapidJSON DOM floor and the simdjson On-Demand
#     floor, APC and NAC spells, and heap allocations per call (kelda_bench,
#     ROUNDS runs one after the other, medians of the rounds' ratios);
#   - CS_Prepare against deciphering the six files and splitting them into
#     cell views (and into rows of strings);
#   - kelda group's thread scaling (bench/group_scaling.sh, when present);
#   - the 32-bit DLL under Wine: CS_Process against the same floor, cross
#     compiled, beside the same harness built natively; peak private memory
#     after CS_Prepare and during a reload; private memory over thousands of
#     threads that group and exit (and a control that leaks 1 KiB a thread);
#     the thread notifications that reach the DLL, from a loader trace.
#
#   bench/results.sh [SPELLS]          (SPELLS: default 100000)
#
# KELDA_BENCH_BUILD (default build/default) and KELDA_BENCH_WIN32_BUILD
# (default build/bench-win32) are the build folders; KELDA_BENCH_RELEASE
# names a release folder with its workload.jsonl to use instead of
# generating one; KELDA_BENCH_ROUNDS (default 3) the rounds of kelda_bench;
# KELDA_BENCH_WIN32=0 leaves out Wine; KELDA_BUILD_JOBS (default 4) the
# build's parallel jobs. The figures of each step also stay in
# BUILD/bench/results/ (JSON of each kelda_bench round, each tool's output).
set -euo pipefail
cd "$(dirname "$0")/.."

spells=${1:-100000}
build=${KELDA_BENCH_BUILD:-build/default}
win=${KELDA_BENCH_WIN32_BUILD:-build/bench-win32}
rounds=${KELDA_BENCH_ROUNDS:-3}
jobs=${KELDA_BUILD_JOBS:-4}
with_wine=${KELDA_BENCH_WIN32:-1}
out=$build/bench/results
step() { printf '\n==== %s (at %ds; load %s)\n' "$*" "$SECONDS" "$(cut -d' ' -f1-3 /proc/loadavg)"; }

# The simdjson floor is built only where Debian's libsimdjson-dev is.
if ! dpkg -s libsimdjson-dev >/dev/null 2>&1; then
  step "Installing libsimdjson-dev (the benchmark's second floor)"
  if [ "$(id -u)" = 0 ]; then
    apt-get install -y libsimdjson-dev >/dev/null || echo "libsimdjson-dev not installed: no simdjson floor"
  else
    echo "not root: libsimdjson-dev not installed, kelda_bench runs without the simdjson floor"
  fi
fi

step "Native build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELDA_WERROR=ON \
  -DKELDA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" --target kelda kelda_2223 kelda_bench kelda_bench_generate \
  kelda_bench_process_ratio
if [ -n "${KELDA_BENCH_RELEASE:-}" ]; then
  release=${KELDA_BENCH_RELEASE%/}
else
  release=$build/bench/release
  "$build/bench/kelda_bench_generate" --out "$release" --spells "$spells"
fi
release=$(realpath "$release")
workload=$release/workload.jsonl
mkdir -p "$out"
rm -f "$out"/*

if [ "$with_wine" = 1 ]; then
  step "Cross build of the 32-bit DLL and its probes ($win)"
  scripts/install-deps.sh --windows >/dev/null
  cmake -S . -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release -DKELDA_WERROR=ON -DKELDA_BUILD_TOOLS=OFF \
    -DKELDA_BUILD_TESTS=OFF -DKELDA_BUILD_BENCH=ON >/dev/null
  cmake --build "$win" -j "$jobs" --target kelda_2223 kelda_bench_prepare_memory \
    kelda_bench_thread_exit_memory kelda_bench_process_ratio
fi

{
  echo "machine: $(uname -srm); $(nproc) cores; $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
  echo "commit: $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . || echo ' (with changes)'); $(date -u '+%d %b %Y %H:%M UTC')"
  echo "command: bench/results.sh $spells (rounds $rounds); release $release"
  echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
} | tee "$out/machine.txt"

filter='BM_Process/(apc|nac)$|BM_ParseAndWrite(Simdjson)?Floor/(apc|nac)$'
filter+='|BM_ProcessAllocations/(apc|nac)$|BM_Prepare|BM_DecipherAndSplit'
for round in $(seq 1 "$rounds"); do
  step "kelda_bench, round $round of $rounds"
  "$build/bench/kelda_bench" --release "$release/" --benchmark_color=false \
    --benchmark_filter="$filter" --benchmark_out="$out/kelda_bench_$round.json" \
    --benchmark_out_format=json | grep '^BM_'
  echo "load after round $round: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$out/machine.txt"
done

if [ -x bench/group_scaling.sh ]; then
  step "kelda group thread scaling (bench/group_scaling.sh, $rounds rounds)"
  ROUNDS=$rounds bench/group_scaling.sh "$release/" "$workload" "$build/tools/kelda/kelda" 2>&1 |
    tee "$out/group_scaling.txt" || echo "bench/group_scaling.sh failed: see above"
else
  echo "no bench/group_scaling.sh: kelda group's thread scaling not measured" |
    tee "$out/group_scaling.txt"
fi

step "CS_Process / floor, the same harness built natively"
"$build/bench/kelda_bench_process_ratio" "$build/src/plugin/libkelda_2223.so" "$release/" \
  "$workload" 20000 7 | tee "$out/ratio_native.txt"

if [ "$with_wine" = 1 ]; then
  export WINEPREFIX=$PWD/$win/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export LC_ALL=C.UTF-8
  mkdir -p "$WINEPREFIX"
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  wineserver -k >/dev/null 2>&1 || true
  wineserver -p
  wineboot -i >/dev/null 2>&1 || true
  dll=$win/src/plugin/KELDA_2223.dll
  windows_release="Z:$(printf '%s' "$release" | tr / '\\')\\"
  windows_workload="Z:$(printf '%s' "$workload" | tr / '\\')"

  step "CS_Process / floor, 32-bit DLL under Wine"
  wine "$win/bench/kelda_bench_process_ratio.exe" "$dll" "$windows_release" "$windows_workload" \
    20000 7 | tr -d '\r' | tee "$out/ratio_wine.txt" || echo "the ratio harness failed under Wine"
  step "Peak private memory of the 32-bit process, CS_Prepare and a reload while grouping"
  wine "$win/bench/kelda_bench_prepare_memory.exe" "$dll" "$windows_release" "$windows_workload" |
    tr -d '\r' | tee "$out/prepare_memory_wine.txt" || true
  step "Private memory over 5,000 threads that group and exit, then the 1 KiB-a-thread control"
  wine "$win/bench/kelda_bench_thread_exit_memory.exe" "$dll" "$windows_release" \
    "$windows_workload" 5000 4 | tr -d '\r' | tee "$out/thread_exit_wine.txt" || true
  wine "$win/bench/kelda_bench_thread_exit_memory.exe" "$dll" "$windows_release" \
    "$windows_workload" 5000 4 1024 | tr -d '\r' | grep RESULT |
    sed 's/^RESULT/CONTROL/' | tee -a "$out/thread_exit_wine.txt" || true
  step "Thread notifications reaching the DLL: a loader trace of 40 threads, without CS_Prepare"
  WINEDEBUG=-all,+relay wine "$win/bench/kelda_bench_thread_exit_memory.exe" "$dll" - \
    "$windows_workload" 40 1 2>&1 | tr -d '\r' | awk '
      /Call PE DLL .*KELDA_2223\.dll",reason=THREAD_ATTACH/ { attach++ }
      /Call PE DLL .*KELDA_2223\.dll",reason=THREAD_DETACH/ { detach++ }
      /Call PE DLL .*KELDA_2223\.dll",reason=PROCESS_ATTACH/ { in_attach = 1 }
      in_attach && /Ret  ntdll\.LdrDisableThreadCalloutsForDll/ {
        sub(/.*retval=/, ""); sub(/ .*/, ""); status = $0; in_attach = 0 }
      END { printf "NOTIFICATIONS threads=40 thread_attach=%d thread_detach=%d disable_status=%s\n",
                   attach, detach, status == "" ? "not-called" : status }' |
    tee "$out/thread_notifications_wine.txt" || true
fi
echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$out/machine.txt"

step "Figures"
python3 - "$out" <<'EOF'
import glob, json, os, re, statistics, sys

out = sys.argv[1]
print(open(os.path.join(out, "machine.txt")).read().rstrip())

rounds = []
for path in sorted(glob.glob(os.path.join(out, "kelda_bench_*.json"))):
    with open(path) as f:
        runs = {}
        for b in json.load(f)["benchmarks"]:
            if b.get("error_occurred"):
                continue
            runs[b["name"].split("/min_time")[0].split("/real_time")[0]] = b
        rounds.append(runs)

def seconds(run):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
    return run["real_time"] * scale

def ratio_row(label, numerator, denominator, target=None):
    values = [seconds(r[numerator]) / seconds(r[denominator])
              for r in rounds if numerator in r and denominator in r]
    if not values:
        return f"| {label} | not measured | {target or ''} | |"
    median = statistics.median(values)
    spread = ", ".join(f"{v:.2f}" for v in values)
    verdict = "" if target is None else ("met" if median <= float(target[3:-1]) else "MISSED")
    return f"| {label} | {median:.2f}x (rounds: {spread}) | {target or ''} | {verdict} |"

def micros(name):
    values = [seconds(r[name]) * 1e6 for r in rounds if name in r]
    return f"{statistics.median(values):.2f}" if values else "-"

print("\n| measure | figure | target | verdict |\n|---|---|---|---|")
for kind in ("apc", "nac"):
    print(ratio_row(f"CS_Process / RapidJSON DOM floor, {kind.upper()} "
                    f"({micros('BM_Process/' + kind)} / {micros('BM_ParseAndWriteFloor/' + kind)} us)",
                    f"BM_Process/{kind}", f"BM_ParseAndWriteFloor/{kind}",
                    "<= 1.5x" if kind == "apc" else None))
for kind in ("apc", "nac"):
    print(ratio_row(f"CS_Process / simdjson On-Demand floor, {kind.upper()} "
                    f"({micros('BM_ParseAndWriteSimdjsonFloor/' + kind)} us)",
                    f"BM_Process/{kind}", f"BM_ParseAndWriteSimdjsonFloor/{kind}"))
for kind in ("apc", "nac"):
    values = [r[f"BM_ProcessAllocations/{kind}"]["allocs_per_call"]
              for r in rounds if f"BM_ProcessAllocations/{kind}" in r]
    if values:
        worst = max(values)
        print(f"| heap allocations per CS_Process call after warm-up, {kind.upper()} | "
              f"{worst:.1f} (largest of the rounds) | 0 | {'met' if worst == 0 else 'MISSED'} |")
prepare_ms = [seconds(r["BM_Prepare"]) * 1e3 for r in rounds if "BM_Prepare" in r]
for floor, what, target in (("BM_DecipherAndSplitCells", "into cell views", "<= 1.8x"),
                            ("BM_DecipherAndSplitRows", "into rows of strings", None)):
    floor_ms = [seconds(r[floor]) * 1e3 for r in rounds if floor in r]
    if prepare_ms and floor_ms:
        print(ratio_row(f"CS_Prepare / decipher the six files and split them {what} "
                        f"({statistics.median(prepare_ms):.0f} / {statistics.median(floor_ms):.0f} ms)",
                        "BM_Prepare", floor, target))

def results(name):
    """The RESULT lines of a harness's output, by kind."""
    found = {}
    path = os.path.join(out, name)
    if os.path.exists(path):
        for line in open(path):
            match = re.match(r"RESULT (\w+) (.*)", line)
            if match:
                found[match.group(1)] = dict(item.split("=") for item in match.group(2).split())
    return found

native = results("ratio_native.txt")
wine = results("ratio_wine.txt")
for kind in ("apc", "nac"):
    if kind in native:
        n = native[kind]
        print(f"| CS_Process / floor, {kind.upper()}, 64-bit native, one harness "
              f"({n['process_us']} / {n['floor_us']} us, median of {n['rounds']}) | "
              f"{float(n['ratio']):.2f}x ({float(n['ratio_min']):.2f}-{float(n['ratio_max']):.2f}) | | |")
    if kind in wine:
        w = wine[kind]
        line = (f"| CS_Process / floor, {kind.upper()}, 32-bit DLL under Wine "
                f"({w['process_us']} / {w['floor_us']} us, median of {w['rounds']}) | "
                f"{float(w['ratio']):.2f}x ({float(w['ratio_min']):.2f}-{float(w['ratio_max']):.2f})")
        if kind in native:
            relative = float(w["ratio"]) / float(native[kind]["ratio"])
            line += f"; {relative:.2f}x the native ratio | within 10% of the native ratio | "
            line += "met |" if relative <= 1.1 else "MISSED |"
        else:
            line += " | | |"
        print(line)

if "heap" in native or "heap" in wine:
    figures = "; ".join(f"{name} {found['heap']['ns_per_malloc_free']} ns"
                        for name, found in (("64-bit native", native), ("32-bit under Wine", wine))
                        if "heap" in found)
    print(f"| malloc and free of a small block (the C library's heap) | {figures} | | |")

path = os.path.join(out, "prepare_memory_wine.txt")
if os.path.exists(path):
    for line in open(path):
        match = re.match(r"(.*?): prepared (\d); peak working set (\d+) KiB.*peak private (\d+) KiB"
                         r" \((\d+) before\); at most 512 MiB: (\w+)", line)
        if match:
            step, ok, ws, private, before, verdict = match.groups()
            print(f"| 32-bit process under Wine, peak private memory, {step} | "
                  f"{int(private) / 1024:.0f} MiB (working set {int(ws) / 1024:.0f} MiB) | "
                  f"<= 512 MiB | {verdict if ok == '1' else 'FAILED'} |")
        match = re.match(r"reload while grouping: (\d+) CS_Process calls", line)
        if match:
            print(f"| CS_Process calls on another thread during that reload | {match.group(1)} | > 0 | "
                  f"{'met' if int(match.group(1)) > 0 else 'MISSED'} |")

threads = {}
path = os.path.join(out, "thread_exit_wine.txt")
if os.path.exists(path):
    for line in open(path):
        match = re.match(r"(RESULT|CONTROL) (threads=.*)", line)
        if match:
            threads[match.group(1)] = dict(item.split("=") for item in match.group(2).split())
path = os.path.join(out, "thread_notifications_wine.txt")
if os.path.exists(path):
    for line in open(path):
        if line.startswith("NOTIFICATIONS "):
            n = dict(item.split("=") for item in line.split()[1:])
            status = n["disable_status"]
            meaning = {"00000000": "succeeded", "c0000135": "refused (STATUS_DLL_NOT_FOUND)"}.get(
                status, status)
            print(f"| 32-bit process under Wine, DisableThreadLibraryCalls in KELDA_2223.dll; "
                  f"notifications for {n['threads']} threads started and ended | {meaning}; "
                  f"{n['thread_attach']} THREAD_ATTACH, {n['thread_detach']} THREAD_DETACH | | |")
for key, label in (("RESULT", "threads that group and exit"),
                   ("CONTROL", "threads that group and exit, each leaving 1 KiB (the control)")):
    if key in threads:
        t = threads[key]
        growth = float(t["growth_bytes_per_thread"])
        target = "flat (< 64 bytes a thread)" if key == "RESULT" else "about 1024 bytes a thread"
        verdict = ("met" if growth < 64 else "MISSED") if key == "RESULT" else (
            "seen" if growth >= 900 else "NOT SEEN")
        print(f"| 32-bit process under Wine, private memory over {t['threads']} {label} "
              f"({t['calls_per_thread']} calls each) | {t['private_kib_after_warmup']} -> "
              f"{t['private_kib_end']} KiB, {growth:.1f} bytes a thread | {target} | {verdict} |")

path = os.path.join(out, "group_scaling.txt")
if os.path.exists(path):
    lines = [line.rstrip() for line in open(path)]
    table = [line for line in lines if line.startswith("|")]
    print()
    if table:
        print("kelda group (bench/group_scaling.sh, medians; \"bin\" 0 is this build's kelda):\n")
        print("\n".join(table))
    else:
        print("\n".join(lines[-3:]))
    print()
EOF
