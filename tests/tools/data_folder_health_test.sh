#!/bin/bash
# `kelda group` and `kelda schema` refuse a release that loads incompletely,
# and say first when the files do not decipher with the key, on copies of
# the sample data built here and then damaged.
#   data_folder_health_test.sh KELDA SAMPLE_SOURCES EXAMPLES_JSONL WORK_DIR
set -u
kelda=$1 sources=$2 examples=$3 work=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_line() {  # name file pattern: the file's first line matches
  head -1 "$2" | grep -Eq "$3" || fail "$1: got \"$(head -1 "$2")\", expected /$3/"
}

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
unset KELDA_DATA_KEY
"$kelda" data build "$sources" good > /dev/null || fail "building the sample failed"

# Two bytes flipped in ValidationLists.csv.enc, in the block of line 151:
# the plug-in still prepares, with the lists after it gone.
cp -r good flipped
flip() {  # file offset
  local byte
  byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  printf "$(printf '\\%03o' $((byte ^ 0xFF)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
offset=$(head -n 150 "$sources/ValidationLists.csv" | wc -c)
flip flipped/ValidationLists.csv.enc $((offset + 2))
flip flipped/ValidationLists.csv.enc $((offset + 3))

echo "the previous results" > keep.jsonl
stop='ValidationLists\.csv\.enc stopped at line 15[01] of (299|300); validation lists [A-Z, ]+ are missing; results would differ; see `kelda data check flipped`$'
"$kelda" group --data flipped "$examples" -o keep.jsonl 2> err.txt
status=$?
[ $status -eq 2 ] || fail "group on the flipped release: exit $status, expected 2"
[ "$(wc -l < err.txt)" -eq 1 ] || fail "group on the flipped release: $(cat err.txt)"
expect_line "group on the flipped release" err.txt "^kelda group: $stop"
[ "$(cat keep.jsonl)" = "the previous results" ] || fail "the refused run changed its output"
"$kelda" schema --data flipped > /dev/null 2> err.txt
status=$?
[ $status -eq 2 ] || fail "schema on the flipped release: exit $status, expected 2"
expect_line "schema on the flipped release" err.txt "^kelda schema: $stop"

"$kelda" group --data flipped --allow-incomplete-data "$examples" -o allowed.jsonl \
  --summary allowed.json 2> err.txt
status=$?
[ $status -eq 0 ] || fail "--allow-incomplete-data: exit $status, expected 0"
grep -A1 '"warnings": \[' allowed.json | grep -q 'ValidationLists.csv.enc stopped at line' ||
  fail "--allow-incomplete-data: the summary lacks the warning"
grep -q '^warning: ValidationLists.csv.enc stopped at line' err.txt ||
  fail "--allow-incomplete-data: the summary on standard error lacks the warning"
expect_line "--allow-incomplete-data" err.txt "^kelda group: warning: $(echo "$stop" | sed 's/\$$//') \(--allow-incomplete-data\)$"
# What the loss does: the valid MAINSPEF 300 of the examples is now invalid.
grep -q '"Field":"MAINSPEF","Message":"is invalid","Value":"300"' allowed.jsonl ||
  fail "--allow-incomplete-data: MAINSPEF 300 not rejected; the damage did not show"

"$kelda" data check flipped > check.txt
status=$?
[ $status -eq 1 ] || fail "data check on the flipped release: exit $status, expected 1"
grep -Eq '^  PROBLEM: loading stopped early at line 15[01] of (299|300): the row has' check.txt ||
  fail "data check: no stop line: $(head -5 check.txt)"
grep -Eq '^    line 15[01]: "MAINSPEF' check.txt || fail "data check: the stop row is not shown"

# Wrong keys, from the environment and from a key file. Their noise often
# forms a row or two of a small file, so that only the start of the files
# tells: every one gets the same first line, naming the key's source.
rows_loaded=0
for key in Wrong_key_000001 Wrong_key_000002 Wrong_key_000003 Wrong_key_000004 \
           Wrong_key_000005 Wrong_key_000009 Wrong_key_000010 short; do
  KELDA_DATA_KEY=$key "$kelda" group --data good "$examples" -o keep.jsonl 2> err.txt
  status=$?
  [ $status -eq 2 ] || fail "key $key: exit $status, expected 2"
  expect_line "key $key" err.txt '^kelda group: the data files in good do not decipher with the key from the environment variable KELDA_DATA_KEY; is the data key right\?'
  KELDA_DATA_KEY=$key "$kelda" data check --json good > check.json
  grep -q '"keyLooksWrong":true' check.json || fail "key $key: data check --json: $(cat check.json)"
  grep -q '"problems":\["the files do not decipher with the key from the environment variable KELDA_DATA_KEY' check.json ||
    fail "key $key: data check --json does not say it first"
  grep -Eq '"rowsLoaded":[1-9]' check.json && rows_loaded=$((rows_loaded + 1))
  grep -q "$key" err.txt check.json && fail "key $key: the key was printed"
done
[ $rows_loaded -ge 3 ] || fail "only $rows_loaded of the wrong keys made a file load rows"
printf 'Wrong_key_000009\n' > wrong.key
"$kelda" schema --data good --key-file wrong.key > /dev/null 2> err.txt
expect_line "--key-file" err.txt "^kelda schema: the data files in good do not decipher with the key from the key file wrong.key; "
printf 'KTV_5917quillbne\n' > right.key
KELDA_DATA_KEY=Wrong_key_000009 "$kelda" group --data good --key-file right.key -q "$examples" \
  -o keyed.jsonl || fail "--key-file with the right key failed"
[ "$(cat keep.jsonl)" = "the previous results" ] || fail "a refused run changed its output"

[ $failures -eq 0 ] || exit 1
echo "all passed"
