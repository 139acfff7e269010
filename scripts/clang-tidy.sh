#!/usr/bin/env bash
# Runs Debian 12's clang-tidy-14 with the committed .clang-tidy over every
# file of src/, tools/, tests/, bench/ and fuzz/ in a build's compilation
# database, on all cores, and fails on any finding.
#
#   scripts/clang-tidy.sh [BUILD_DIR] [PATH_REGEX]
#     BUILD_DIR   default build/default (configured with the default preset
#                 when it has no compile_commands.json yet)
#     PATH_REGEX  only the files whose path from the repository matches,
#                 e.g. '^tools/'
#
# Findings are listed once each (a header's finding shows up in every file
# that includes it), then counted per check. KELDA_CLANG_TIDY names another
# clang-tidy program; KELDA_TIDY_JOBS the number of parallel runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=${1:-build/default}
only=${2:-}
tidy=${KELDA_CLANG_TIDY:-clang-tidy-14}
jobs=${KELDA_TIDY_JOBS:-$(nproc)}
if ! command -v "$tidy" >/dev/null; then
  echo "clang-tidy.sh: $tidy not found; scripts/install-deps.sh installs it" >&2
  exit 2
fi
if [[ ! -f $build/compile_commands.json ]]; then
  if [[ $build != build/default ]]; then
    echo "clang-tidy.sh: $build/compile_commands.json not found" >&2
    exit 2
  fi
  cmake --preset default >/dev/null
fi

# The database's files of our own folders, as paths from the repository.
mapfile -t files < <(python3 - "$build/compile_commands.json" "$root" "$only" <<'PY'
import json, os, re, sys
database, root, only = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]
seen = set()
for entry in json.load(open(database)):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    relative = os.path.relpath(path, root)
    if not re.match(r"(src|tools|tests|bench|fuzz)/", relative):
        continue
    if only and not re.search(only, relative):
        continue
    if relative not in seen:
        seen.add(relative)
        print(relative)
PY
)
if [[ ${#files[@]} -eq 0 ]]; then
  echo "clang-tidy.sh: no files to check in $build/compile_commands.json" >&2
  exit 2
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Each run prints its file's findings; compiler errors count as findings.
printf '%s\0' "${files[@]}" |
  xargs -0 -P "$jobs" -n 1 "$tidy" -p "$build" --quiet >"$log" 2>/dev/null || true

findings=$(grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error): .*\[[A-Za-z0-9.,-]+\]$' "$log" |
  sed "s|^$root/||" | sort -u || true)
if [[ -z $findings ]]; then
  echo "clang-tidy.sh: no findings in ${#files[@]} files"
  exit 0
fi
printf '%s\n' "$findings"
echo
echo "clang-tidy.sh: findings per check:"
printf '%s\n' "$findings" | sed -E 's/.*\[([^],]+)[],].*/\1/' | sort | uniq -c | sort -rn
exit 1
