#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent:
# installs only what is missing. Uses sudo when not run as root.
#   install-deps.sh            build, tests, sanitizers and fuzzing
#   install-deps.sh --windows  also the 32-bit Windows cross compiler and Wine
set -euo pipefail

want_windows=0
for arg in "$@"; do
  case "$arg" in
    --windows) want_windows=1 ;;
    *) echo "usage: $0 [--windows]" >&2; exit 2 ;;
  esac
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=(
  build-essential cmake ninja-build git pkg-config
  rapidjson-dev libboost-dev googletest libgtest-dev libbenchmark-dev
  libcli11-dev libcsv-dev libtbb-dev zlib1g-dev
  libssl-dev openssl
  clang libclang-rt-14-dev llvm
  clang-format-14 clang-tidy-14
  python3 locales
  python3-venv python3-setuptools python3-wheel python3-pytest python3-pandas
  python3-matplotlib python3-tqdm
)
if [ "$want_windows" = 1 ]; then
  packages+=(g++-mingw-w64-i686 wine wine32:i386 lld)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ "${#missing[@]}" -eq 0 ] && exit 0

export DEBIAN_FRONTEND=noninteractive
if [ "$want_windows" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
