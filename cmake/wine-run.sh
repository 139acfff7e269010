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

# The first program run in a prefix boots it, once, even when tests start in
# parallel. Wine writes its registry files lazily, so a marker of our own
# says the boot is done; flock -o keeps Wine's long-lived helper processes
# from inheriting the lock.
if [ ! -f "$WINEPREFIX/.kelda-booted" ]; then
  mkdir -p "$WINEPREFIX"
  flock -o "$WINEPREFIX/.kelda-boot.lock" sh -c \
    '[ -f "$WINEPREFIX/.kelda-booted" ] || { wineboot -i >/dev/null 2>&1 && touch "$WINEPREFIX/.kelda-booted"; }'
fi

exec wine "$@"
