#!/usr/bin/env bash
# The Windows zip as a user meets it: unzipped into a new folder, run in a
# Wine prefix of its own made for the test, `kelda.exe group` on the bundled
# examples with the bundled sample data, from the unzipped folder, must give
# byte for byte what the native kelda gives. The zip must hold what its
# README.txt promises, and each binary import only system DLLs and the DLLs
# shipped beside it.
#
#   windows_zip_test.sh ZIP NATIVE_KELDA
set -euo pipefail
zip=$(realpath "$1") native=$(realpath "$2")
work=$(mktemp -d)
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

mkdir "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$zip")
cd "$work"/unzipped/kelda-*-win32
failed=0
for path in KELDA_2223.dll kelda.exe libcsv-3.dll README.txt include/kelda/kelda_2223.h \
            examples/spells.jsonl examples/episodes.csv licenses/libcsv/COPYING.LESSER \
            licenses/onetbb/LICENSE.txt sample-data/{ValidationLists,Lists,RuleDefs}.csv.enc \
            sample-data/{TriggerAndRulesToHrg,ServiceLineToNPoC,ServiceLineToOutputCode}.csv.enc; do
  [ -f "$path" ] || { echo "the zip lacks $path" >&2; failed=1; }
done
compgen -G 'licenses/libcsv/libcsv-*.tar.xz' >/dev/null || { echo "no libcsv source" >&2; failed=1; }
grep -q $'\r$' README.txt || { echo "README.txt lacks CRLF line ends" >&2; failed=1; }
grep -q "source package libcsv [0-9]" README.txt ||
  { echo "README.txt does not name libcsv's Debian source package and version" >&2; failed=1; }

imports() { i686-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p' | tr '\n' ' '; }
for binary in KELDA_2223.dll kelda.exe libcsv-3.dll; do
  found=$(imports "$binary")
  echo "$binary imports: $found"
  for dll in $found; do
    case "$dll" in
      KERNEL32.dll | msvcrt.dll) ;;
      KELDA_2223.dll | libcsv-3.dll) [ "$binary" = kelda.exe ] || failed=1 ;;
      *) echo "$binary imports $dll" >&2; failed=1 ;;
    esac
  done
done
# kelda.exe loads both beside it: the plug-in, and libcsv, which parses CSV.
for dll in KELDA_2223.dll libcsv-3.dll; do
  grep -qw "$dll" <<<"$(imports kelda.exe)" || { echo "kelda.exe does not import $dll" >&2; failed=1; }
done

# The two summaries agree but for the times and the spelling of the paths
# (backslashes on Windows).
same_summaries() {
  python3 - "$1" "$2" <<'PY'
import json, sys
def scrubbed(path):
    summary = json.load(open(path, encoding="utf-8"))
    for key in ("elapsedSeconds", "prepareSeconds", "spellsPerSecond"):
        summary.pop(key, None)
    for item in summary.get("inputs", []):
        item["name"] = item["name"].replace("\\", "/")
    data = summary.get("data", {})
    if "folder" in data:
        data["folder"] = data["folder"].replace("\\", "/")
    return summary
sys.exit(0 if scrubbed(sys.argv[1]) == scrubbed(sys.argv[2]) else 1)
PY
}

wineboot -i >/dev/null 2>&1
for example in spells.jsonl episodes.csv; do
  wine kelda.exe group --data 'sample-data\' "examples\\$example" -o "grouped-$example" \
    --summary "summary-$example.json" 2>/dev/null
  "$native" group --data sample-data/ "examples/$example" -o "native-grouped-$example" \
    --summary "native-summary-$example.json" 2>/dev/null
  if [ ! -s "grouped-$example" ] || ! cmp "grouped-$example" "native-grouped-$example"; then
    echo "kelda.exe from the zip and the native kelda differ on grouped-$example" >&2
    failed=1
  fi
  if ! same_summaries "summary-$example.json" "native-summary-$example.json"; then
    echo "kelda.exe from the zip and the native kelda differ on summary-$example.json" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "the zip holds what it should, and kelda.exe from it groups as the native kelda"
exit "$failed"
