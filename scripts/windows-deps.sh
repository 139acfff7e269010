#!/usr/bin/env bash
# Cross-builds, for i686-w64-mingw32, the libraries kelda.exe links that
# Debian ships no MinGW package of: libcsv (as libcsv-3.dll, so that a user
# can replace it, as its licence asks) and oneTBB's tbb library (static, so
# that kelda.exe needs no TBB DLL). Both come from Debian's own source
# packages with Debian's patches applied. zlib is Debian's libz-mingw-w64-dev.
#
#   windows-deps.sh [PREFIX]
#
# The default PREFIX is build/windows-deps; the libraries land in
# PREFIX/i686-w64-mingw32 (lib/, include/, bin/, share/licenses/, share/src/),
# which the windows-x86 preset searches. The source packages are fetched with
# an apt configuration of their own under PREFIX/apt (deb-src entries made
# from the machine's Debian entries), so /etc/apt is never changed.
# A second run with the same script does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
deps=${1:-$repo/build/windows-deps}
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)
prefix=$deps/i686-w64-mingw32
jobs=${KELDA_BUILD_JOBS:-$(nproc)}
triplet=i686-w64-mingw32
# The cached result is kept while this script is unchanged.
recipe=$(sha256sum "$repo/scripts/windows-deps.sh" | cut -d' ' -f1)
stamp=$prefix/.built-by
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then
  exit 0
fi
step() { printf '\n==== windows-deps: %s (at %ds)\n' "$*" "$SECONDS"; }

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
packages=(g++-mingw-w64-i686 libz-mingw-w64-dev dpkg-dev xz-utils cmake ninja-build)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  step "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

step "fetching the Debian source packages of libcsv and onetbb"
apt_dir=$deps/apt
rm -rf "$apt_dir" "$deps/src"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" \
         "$deps/src"
# deb-src twins of the machine's Debian entries, in both of apt's formats.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
done
: >"$apt_dir/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >>"$apt_dir/sources.list"
done
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
)
# As root apt would hand the downloads to its own user, who cannot write here.
if [ "$(id -u)" -eq 0 ]; then apt_options+=(-o "APT::Sandbox::User=root"); fi
apt-get "${apt_options[@]}" -qq update
(cd "$deps/src" && apt-get "${apt_options[@]}" -qq source --download-only libcsv onetbb)
for dsc in "$deps"/src/*.dsc; do
  (cd "$deps/src" && dpkg-source --no-check -x "$(basename "$dsc")" >/dev/null)
done
libcsv_src=$(find "$deps/src" -maxdepth 1 -type d -name 'libcsv-*' | head -n1)
onetbb_src=$(find "$deps/src" -maxdepth 1 -type d -name 'onetbb-*' | head -n1)
if [ -z "$libcsv_src" ] || [ -z "$onetbb_src" ]; then
  echo "windows-deps: the source packages did not unpack into $deps/src" >&2
  exit 1
fi

rm -rf "$prefix" "$deps/build"
mkdir -p "$prefix/bin" "$prefix/lib" "$prefix/include" "$prefix/share/licenses" \
         "$prefix/share/src" "$deps/build"

# libcsv is one C file; its old configure script cannot guess this host, and
# a DLL needs no more than the compiler.
step "libcsv $(basename "$libcsv_src")"
"$triplet-gcc-posix" -O2 -msse2 -shared -static-libgcc -I"$libcsv_src" \
  -o "$prefix/bin/libcsv-3.dll" "$libcsv_src/libcsv.c" \
  -Wl,--out-implib,"$prefix/lib/libcsv.dll.a"
"$triplet-strip" --strip-unneeded "$prefix/bin/libcsv-3.dll"
cp "$libcsv_src/csv.h" "$prefix/include/"
mkdir -p "$prefix/share/licenses/libcsv"
cp "$libcsv_src/COPYING.LESSER" "$libcsv_src/debian/copyright" "$prefix/share/licenses/libcsv/"
# The corresponding source, as built: the patched tree without Debian's
# packaging, and the Debian source package it came from.
tar -C "$(dirname "$libcsv_src")" --exclude="$(basename "$libcsv_src")/debian" \
  -cJf "$prefix/share/src/$(basename "$libcsv_src").tar.xz" "$(basename "$libcsv_src")"
libcsv_version=$(sed -n 's/^Version: //p' "$deps"/src/libcsv_*.dsc | head -n1)
printf 'libcsv %s\n' "$libcsv_version" >"$prefix/share/src/debian-source-package"

# oneTBB: only the tbb library, static; SSE2 is what its 32-bit atomics need.
step "oneTBB $(basename "$onetbb_src")"
log=$deps/build/onetbb.log
trap 'echo "windows-deps: failed; the last lines of $log:" >&2; tail -n 40 "$log" >&2' ERR
cmake -S "$onetbb_src" -B "$deps/build/onetbb" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_C_FLAGS=-msse2 -DCMAKE_CXX_FLAGS=-msse2 \
  -DBUILD_SHARED_LIBS=OFF -DTBB_TEST=OFF -DTBB_EXAMPLES=OFF -DTBBMALLOC_BUILD=OFF \
  -DTBB_STRICT=OFF -DTBB_ENABLE_IPO=OFF -DTBB_DISABLE_HWLOC_AUTOMATIC_SEARCH=ON >"$log" 2>&1
cmake --build "$deps/build/onetbb" -j "$jobs" >>"$log" 2>&1
cmake --install "$deps/build/onetbb" >>"$log" 2>&1
trap - ERR
# Built for a DLL, the objects ask the linker to export TBB's functions; in
# a static library that would make kelda.exe export them.
"$triplet-objcopy" --remove-section=.drectve "$prefix/lib/libtbb12.a"
mkdir -p "$prefix/share/licenses/onetbb"
cp "$onetbb_src/LICENSE.txt" "$onetbb_src/debian/copyright" "$prefix/share/licenses/onetbb/"

mkdir -p "$prefix/share/licenses/zlib"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/share/licenses/zlib/"
echo "$recipe" >"$stamp"
step "done: $prefix"
