#!/usr/bin/env bash
# Installs what is missing, builds every configuration once and runs every
# check and test: formatting, static analysis, the native suite, the Python
# package, the 32-bit Windows DLL and kelda.exe under Wine, the release
# packages, the sanitizer suites and a bounded fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
step() { printf '\n==== %s (at %ds)\n' "$*" "$SECONDS"; }

step "Installing build dependencies"
scripts/install-deps.sh --windows

step "Formatting (clang-format-14)"
scripts/check-format.sh

step "Native build (RelWithDebInfo)"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"

# Over the product code and the benchmarks: about 4 minutes on 2 cores. The
# tests' files would add 3 more; scripts/clang-tidy.sh with no folder checks
# them too.
step "Static analysis (clang-tidy-14) of src/, tools/ and bench/"
scripts/clang-tidy.sh build/default '^(src|tools|bench)/'

step "Native tests"
ctest --preset default -j "$jobs"

step "Python package, against the native build"
scripts/python-test.sh

step "32-bit Windows DLL and kelda.exe, tested under Wine"
scripts/windows-test.sh

step "Release packages (.deb, .tar.gz, Windows zip) and their tests"
scripts/package-test.sh

step "Sanitizers and fuzzing"
scripts/sanitizers.sh

step "All test suites passed"
