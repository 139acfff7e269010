#!/bin/sh
# Runs one cross-built Windows program under Wine: wine-run.sh PROGRAM [ARGS...]
# CTest calls it as the cross-compiling emulator.
#
# The build tree is the nearest folder above PROGRAM that holds CMakeCache.txt.
# Its wine-env.sh (written at configure time) names the Wine prefix and the
# folder holding KELDA_2223.dll; without it the prefix is <build>/wineprefix.
# WINEPREFIX and WINEPATH already set in the environment win.
set -eu

if [ "$#" -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGS...]" >&2
  exit 2
fi

build_dir=$(cd "$(dirname "$1")" && pwd)
while [ "$build_dir" != / ] && [ ! -f "$build_dir/CMakeCache.txt" ]; do
  build_dir=$(dirname "$build_dir")
done

kelda_wineprefix=$build_dir/wineprefix
kelda_winepath=
if [ -f "$build_dir/wine-env.sh" ]; then
  . "$build_dir/wine-env.sh"
fi
export WINEPREFIX="${WINEPREFIX:-$kelda_wineprefix}"
export WINEPATH="${WINEPATH:-$kelda_winepath}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: the programs are console programs, and installing either
# would ask for a download.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# Boots the prefix (creating it the first time) before the program runs, so
# that Wine's long-lived helper processes are started here, with no hold on
# the program's output: CTest waits until every holder of that output exits.
# When the prefix is up, this takes a fraction of a second. The lock keeps
# parallel tests from booting at once; flock -o keeps the helpers from
# inheriting it.
mkdir -p "$WINEPREFIX"
flock -o "$WINEPREFIX/.kelda-boot.lock" wineboot -i </dev/null >/dev/null 2>&1

exec wine "$@"
