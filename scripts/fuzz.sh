#!/usr/bin/env bash
# Runs every libFuzzer target of a build for a bounded time, each on a copy of
# its committed corpus (fuzz/corpus/<name>) plus its regression inputs, and
# fails on the first crash, sanitizer report, leak, timeout or memory blow-up.
#
#   scripts/fuzz.sh [BUILD_DIR]           default: build/asan
#   KELDA_FUZZ_SECONDS=N                  seconds per target (default 60)
#   KELDA_FUZZ_TARGETS="process schema"   only these targets
#
# The working corpora, logs and any crashing input stay in
# BUILD_DIR/fuzz-runs/<name>/ for inspection; the committed corpus is not
# changed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/asan}
seconds=${KELDA_FUZZ_SECONDS:-60}
fuzz_bin="$build/fuzz"

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

if [[ -n "${KELDA_FUZZ_TARGETS:-}" ]]; then
  read -r -a targets <<<"$KELDA_FUZZ_TARGETS"
else
  targets=()
  for options in "$fuzz_bin"/fuzz_*.options; do
    [[ -e "$options" ]] || continue
    name=$(basename "$options" .options)
    targets+=("${name#fuzz_}")
  done
fi
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "fuzz.sh: no fuzz targets in $fuzz_bin (configure with the asan preset and build)" >&2
  exit 1
fi

summary=()
for name in "${targets[@]}"; do
  program="$fuzz_bin/fuzz_$name"
  if [[ ! -x "$program" ]]; then
    echo "fuzz.sh: $program is not built" >&2
    exit 1
  fi
  work="$build/fuzz-runs/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  cp -R fuzz/corpus/"$name"/. "$work/corpus/" 2>/dev/null || true
  if [[ -d fuzz/regressions/$name ]]; then
    cp -R fuzz/regressions/"$name"/. "$work/corpus/"
  fi
  read -r -a options <"$fuzz_bin/fuzz_$name.options"

  echo "fuzzing $name for ${seconds}s"
  status=0
  "$program" "${options[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" >"$work/log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
  if [[ $status -ne 0 ]]; then
    tail -n 60 "$work/log" >&2
    echo "fuzz.sh: $name failed (exit $status); input and log in $work/" >&2
    exit 1
  fi
  summary+=("$(printf '%-12s %10s runs in %ss, corpus %s files' \
    "$name" "${runs:-?}" "$seconds" "$(find "$work/corpus" -type f | wc -l)")")
done

printf '\nfuzzing passed:\n'
printf '  %s\n' "${summary[@]}"
