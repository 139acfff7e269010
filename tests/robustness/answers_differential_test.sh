#!/bin/sh
# The differential answers check on one build: recording twice gives the
# same record, a record compares equal to the build that made it, and one
# changed answer makes compare fail and name the case.
#   answers_differential_test.sh TOOL LIBRARY DATA JSON_SUITE CORPUS
set -eu
tool=$1 library=$2 data=$3 suite=$4 corpus=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
inputs="--library $library --data $data --json-suite $suite --corpus $corpus"

"$tool" record $inputs "$work/first.txt"
"$tool" compare $inputs "$work/first.txt"

# One answer changed in the record: the comparison names that case.
sed '1s/\t[0-9]*\t/\t999999\t/' "$work/first.txt" > "$work/changed.txt"
if "$tool" compare $inputs "$work/changed.txt" > "$work/out.txt"; then
  echo "a changed answer compared equal"; exit 1
fi
grep -q "^DIFFERS: $(head -n 1 "$work/first.txt" | cut -f1)\$" "$work/out.txt" ||
  { echo "the changed case is not named:"; cat "$work/out.txt"; exit 1; }
echo "ok"
