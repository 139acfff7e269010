#!/usr/bin/env bash
# Builds and tests the sanitizer configurations, then fuzzes:
#   1. asan preset: AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
#      over the whole unit suite, the robustness tests and the replayed fuzz
#      corpora;
#   2. tsan preset: ThreadSanitizer over the whole unit suite;
#   3. scripts/fuzz.sh: every fuzz target of the asan build for
#      KELDA_FUZZ_SECONDS seconds each (default 10 here, to keep the whole test
#      command within its budget on a small machine; 60 when run alone).
# Any sanitizer report fails the run: the runtime options below halt on the
# first error (the test presets set the same options).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
step() { printf '\n==== %s\n' "$*"; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# The system's TBB is not instrumented: tests/robustness/tsan_suppressions.txt
# drops the reports it causes, and addr2line symbolizes them quietly (the LLVM
# symbolizer prints an error for every stack address it is asked about).
tsan_options=halt_on_error=1:second_deadlock_stack=1
tsan_options+=:suppressions=$PWD/tests/robustness/tsan_suppressions.txt
if command -v addr2line >/dev/null; then
  tsan_options+=:external_symbolizer_path=$(command -v addr2line)
fi
export TSAN_OPTIONS=${TSAN_OPTIONS:-$tsan_options}

for preset in asan tsan; do
  step "$preset: configure, build, test"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

export KELDA_FUZZ_SECONDS=${KELDA_FUZZ_SECONDS:-10}
step "Fuzzing each target for ${KELDA_FUZZ_SECONDS}s (asan build)"
scripts/fuzz.sh build/asan
