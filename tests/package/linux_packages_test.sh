#!/usr/bin/env bash
# The .deb and the .tar.gz as built, checked without installing anything:
# each holds the library, the header, the CMake package, the pkg-config file
# and kelda; the .deb depends on runtime packages only, and apt-get would
# install it here; kelda run from each unpacked package groups the bundled
# examples as the golden files say.
#
#   linux_packages_test.sh DEB TGZ SAMPLE_DATA_DIR
set -euo pipefail
deb=$(realpath "$1") tgz=$2 sample=$3
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expected=(
  bin/kelda include/kelda/kelda_2223.h
  lib/x86_64-linux-gnu/libkelda_2223.so
  lib/x86_64-linux-gnu/cmake/kelda_2223/kelda_2223Config.cmake
  lib/x86_64-linux-gnu/pkgconfig/kelda_2223.pc
)
dpkg-deb -x "$deb" "$work/deb"
mkdir "$work/tgz"
tar -xzf "$tgz" -C "$work/tgz" --strip-components=1
failed=0
for path in "${expected[@]}"; do
  [ -f "$work/deb/usr/$path" ] || { echo "the .deb lacks /usr/$path" >&2; failed=1; }
done
# The archive keeps the same layout below its top folder.
for path in "${expected[@]}"; do
  [ -f "$work/tgz/$path" ] || { echo "the .tar.gz lacks $path" >&2; failed=1; }
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for runtime in libtbb12 libcsv3 libstdc++6; do
  grep -q "$runtime" <<<"$depends" || { echo "Depends lacks $runtime" >&2; failed=1; }
done
# kelda parses CSV with the system's libcsv.
if ! readelf -d "$work/deb/usr/bin/kelda" | grep -q 'NEEDED.*libcsv\.so\.3'; then
  echo "kelda does not link libcsv.so.3" >&2
  failed=1
fi
if grep -q -- '-dev' <<<"$depends"; then
  echo "Depends names a development package" >&2
  failed=1
fi
# What apt-get would do with it here, changing nothing.
if ! apt-get install -s -qq "$deb" >"$work/simulated" 2>&1; then
  cat "$work/simulated" >&2
  echo "apt-get would not install $deb" >&2
  failed=1
fi

for unpacked in "$work/deb/usr" "$work/tgz"; do
  # From where it was unpacked: the program finds its library beside it.
  for example in spells.jsonl episodes.csv; do
    "$unpacked/bin/kelda" group --data "$sample" -q "$repo/data/examples/$example" \
      -o "$work/grouped-$example"
  done
  if ! cmp "$work/grouped-spells.jsonl" "$repo/tests/tools/golden/sample_examples_jsonl.stdout" ||
     ! cmp "$work/grouped-episodes.csv" "$repo/tests/tools/golden/sample_examples_csv.stdout"; then
    echo "kelda from $unpacked grouped the examples differently" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "the .deb and the .tar.gz hold what they should and group the examples"
exit "$failed"
