#!/usr/bin/env bash
# Cross-builds the 32-bit KELDA_2223.dll, kelda.exe and their tests (preset
# windows-x86) and runs them under Wine: the host test, which loads the DLL
# by path as a host does, the unit tests, the check of the DLL's export and
# import tables, the version resources, and kelda.exe compared with the
# native kelda on one table of command lines (tests/windows_tools).
#
# The sample data of the Windows tests is enciphered by the native kelda
# program, which is also what kelda.exe is compared with, so the native
# default preset's kelda and the bench's spell generator are built first (a
# no-op when up to date), unless KELDA_HOST_KELDA names a kelda already built.
# The libraries kelda.exe links are cross-built once (scripts/windows-deps.sh).
# One Wine server stays up for the whole test run, so no test waits for Wine
# to start; it is stopped again on every exit.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
jobs=${KELDA_BUILD_JOBS:-$(nproc)}
step() { printf '\n==== %s (at %ds)\n' "$*" "$SECONDS"; }

step "Installing the cross compiler and Wine"
scripts/install-deps.sh --windows

# KELDA_HOST_KELDA may name a native kelda that is already built, and
# KELDA_HOST_BENCH_GENERATE the bench's generator of spells.
host_kelda=${KELDA_HOST_KELDA:-}
host_generate=${KELDA_HOST_BENCH_GENERATE:-}
if [ -z "$host_kelda" ]; then
  step "Native kelda and spell generator, for the sample data and the comparison"
  # Configured again, so that both programs name the same commit.
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$jobs" --target kelda kelda_bench_generate
  host_kelda=$repo/build/default/tools/kelda/kelda
  host_generate=$repo/build/default/bench/kelda_bench_generate
fi

step "Cross-built libraries of kelda.exe (cached in build/windows-deps)"
scripts/windows-deps.sh

step "Cross build (windows-x86)"
cmake --preset windows-x86 -DKELDA_HOST_KELDA="$host_kelda" \
  -DKELDA_HOST_BENCH_GENERATE="$host_generate" >/dev/null
cmake --build --preset windows-x86 -j "$jobs"

step "Tests under Wine"
export WINEPREFIX="$repo/build/windows-x86/wineprefix"
export WINEDEBUG=-all
# Wine takes the ANSI code page and the encoding of command lines and file
# names from the locale: a UTF-8 one, whatever the machine's (a fresh Debian
# has C, which gives no letters outside ASCII).
export LC_ALL=C.UTF-8
# No Mono or Gecko: every test is a console program.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# A server left over from an interrupted run would refuse a second one.
wineserver -k >/dev/null 2>&1 || true
wineserver -p
wineboot -i >/dev/null 2>&1
ctest --preset windows-x86 -j "$jobs"
