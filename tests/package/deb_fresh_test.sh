#!/usr/bin/env bash
# The .deb on a fresh Debian 12, as a user meets it: install the build
# dependencies, build and make the package, purge the -dev packages and
# whatever they pulled in, install the .deb with apt-get (which must pull
# only runtime packages), and group the bundled examples with the installed
# kelda. Run from the repository's top folder, as root, on a machine you are
# willing to change: scripts/package-test.sh --fresh runs it in a fresh
# Debian chroot.
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
export DEBIAN_FRONTEND=noninteractive

deb=$(scripts/package.sh linux | grep '\.deb$')
echo "built $deb ($(stat -c %s "$deb") bytes)"
sample=$repo/build/package-linux/data/sample/
work=$(mktemp -d)
cp -r "$sample" "$work/data"

# Everything the build installed that a user of the package does not need.
build_only=$(dpkg-query -W -f='${Package}\n' | grep -E -- '-dev$' || true)
apt-get purge -y -qq $build_only >/dev/null
apt-get autoremove -y -qq --purge >/dev/null
dpkg-query -W -f='${Package}\n' | sort >"$work/before"

apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
dpkg-query -W -f='${Package}\n' | sort >"$work/after"
pulled=$(comm -13 "$work/before" "$work/after" | tr '\n' ' ')
echo "apt-get install pulled: $pulled"
if grep -q -- '-dev$' <(comm -13 "$work/before" "$work/after"); then
  echo "the package pulled development packages" >&2
  exit 1
fi

cd "$work"
kelda --version
for example in spells.jsonl episodes.csv; do
  kelda group --data data/ "$repo/data/examples/$example" -o "grouped-$example" 2>summary.txt
done
cmp grouped-spells.jsonl "$repo/tests/tools/golden/sample_examples_jsonl.stdout"
cmp grouped-episodes.csv "$repo/tests/tools/golden/sample_examples_csv.stdout"
echo "the installed kelda grouped the examples as the golden files say"
