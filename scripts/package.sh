#!/usr/bin/env bash
# Builds a release package with CPack:
#   package.sh linux     build/package-linux/kelda_<version>_<arch>.deb and
#                        kelda-<version>-Linux.tar.gz (Release, prefix /usr)
#   package.sh windows   build/windows-x86/kelda-<version>-win32.zip
#                        (the windows-x86 preset's build)
# Installs what the build needs first. Prints the path of each package.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
jobs=${KELDA_BUILD_JOBS:-$(nproc)}

# What building the Linux package needs, and no more: a fresh machine
# installs just these (tests/package/deb_fresh_test.sh), then purges the
# -dev ones before installing the package.
linux_build_packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev file
  rapidjson-dev libboost-dev libcli11-dev libcsv-dev libtbb-dev zlib1g-dev
)

install_packages() {
  local sudo="" missing=() p
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

case "${1:-}" in
  linux)
    install_packages "${linux_build_packages[@]}"
    build=build/package-linux
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DKELDA_WERROR=ON -DKELDA_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$jobs"
    rm -f "$build"/kelda_*.deb "$build"/kelda-*.tar.gz
    (cd "$build" && cpack -G "DEB;TGZ" >/dev/null)
    ls "$repo/$build"/kelda_*.deb "$repo/$build"/kelda-*.tar.gz
    ;;
  windows)
    scripts/install-deps.sh --windows
    scripts/windows-deps.sh
    host_kelda=${KELDA_HOST_KELDA:-}
    if [ -z "$host_kelda" ]; then
      # Configured again, so that both name the same commit.
      cmake --preset default >/dev/null
      cmake --build --preset default -j "$jobs" --target kelda
      host_kelda=$repo/build/default/tools/kelda/kelda
    fi
    cmake --preset windows-x86 -DKELDA_HOST_KELDA="$host_kelda" >/dev/null
    cmake --build --preset windows-x86 -j "$jobs"
    rm -f build/windows-x86/kelda-*-win32.zip
    (cd build/windows-x86 && cpack -G ZIP >/dev/null)
    ls "$repo"/build/windows-x86/kelda-*-win32.zip
    ;;
  *)
    echo "usage: $0 linux|windows" >&2
    exit 2
    ;;
esac
