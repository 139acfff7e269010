#!/usr/bin/env bash
# Builds the release packages and tests them:
#   package-test.sh          the .deb and .tar.gz (scripts/package.sh linux),
#                            checked unpacked and by a simulated apt-get
#                            install; the Windows zip (scripts/package.sh
#                            windows), unzipped into a new Wine prefix and
#                            compared with the native kelda
#   package-test.sh --fresh  the .deb on a fresh Debian 12: build, purge the
#                            -dev packages, apt-get install it, group the
#                            examples (tests/package/deb_fresh_test.sh), in a
#                            chroot made by the fresh-machine runner
#                            (KELDA_FRESH_RUN, default
#                            ../shared/freshcheck/fresh-run); needs root.
#                            The first form runs it too when
#                            KELDA_FRESH_PACKAGE_TEST=1.
# Prints each package's path and size.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
step() { printf '\n==== %s (at %ds)\n' "$*" "$SECONDS"; }

if [ "${1:-}" = "--fresh" ]; then
  fresh_run=${KELDA_FRESH_RUN:-$repo/../shared/freshcheck/fresh-run}
  if [ ! -x "$fresh_run" ]; then
    echo "package-test.sh: no fresh-machine runner at $fresh_run (set KELDA_FRESH_RUN)" >&2
    exit 2
  fi
  step "The .deb on a fresh Debian 12 (the committed HEAD)"
  "$fresh_run" --env "KELDA_BUILD_JOBS=${KELDA_BUILD_JOBS:-$(nproc)}" "$repo" -- \
    tests/package/deb_fresh_test.sh
  exit
fi
[ "$#" -eq 0 ] || { echo "usage: $0 [--fresh]" >&2; exit 2; }

step "Linux packages"
packages=$(scripts/package.sh linux | tail -n 2)
deb=$(grep '\.deb$' <<<"$packages")
tgz=$(grep '\.tar\.gz$' <<<"$packages")
tests/package/linux_packages_test.sh "$deb" "$tgz" build/package-linux/data/sample/

step "Windows zip"
zip=$(scripts/package.sh windows | tail -n 1)
tests/package/windows_zip_test.sh "$zip" build/default/tools/kelda/kelda

for package in "$deb" "$tgz" "$zip"; do
  printf '%s  %s bytes\n' "$package" "$(stat -c %s "$package")"
done

# The fresh-machine test only when asked (KELDA_FRESH_PACKAGE_TEST=1): it
# builds everything again in a new chroot, minutes on two cores. The
# runner's own failure to make a chroot (its status 125) is reported, not
# counted against the package.
fresh_run=${KELDA_FRESH_RUN:-$repo/../shared/freshcheck/fresh-run}
if [ "${KELDA_FRESH_PACKAGE_TEST:-0}" = 1 ] && [ -x "$fresh_run" ] && [ "$(id -u)" -eq 0 ]; then
  status=0
  "$0" --fresh || status=$?
  if [ "$status" = 125 ]; then
    echo "package-test.sh: the fresh-machine runner could not start; the .deb was not tried there"
  elif [ "$status" != 0 ]; then
    exit "$status"
  fi
else
  echo "package-test.sh: the .deb on a fresh Debian 12: scripts/package-test.sh --fresh"
fi
