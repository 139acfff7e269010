#!/bin/bash
# `kelda group` with the real plug-in on the sample data: an earlier output
# survives a run that cannot start or is interrupted, and every input
# problem reaches the rejects file.
#   group_outputs_test.sh KELDA SAMPLE_DIR EXAMPLES_JSONL WORK_DIR
set -u
kelda=$1 data=$2 examples=$3 work=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
unset KELDA_DATA_KEY
"$kelda" group --data "$data" -q "$examples" -o prev.jsonl || fail "the first run failed"
cp prev.jsonl prev.saved

# A run that cannot start: the previous results stay, and no temporary file.
for input in /nope.jsonl "$work"; do
  "$kelda" group --data "$data" -q "$input" -o prev.jsonl 2>err.txt
  status=$?
  [ $status -eq 2 ] || fail "input $input: exit $status, expected 2"
  grep -q "cannot read $input" err.txt || fail "input $input: $(cat err.txt)"
  cmp -s prev.jsonl prev.saved || fail "input $input: prev.jsonl changed"
done

# Interrupted mid-run, reading an endless stream: the previous results stay
# byte for byte and the temporary file is removed.
for _ in $(seq 1 1000); do cat "$examples"; done > block.jsonl
set -m  # background jobs keep SIGINT
for signal in TERM INT; do
  (while cat block.jsonl; do :; done) | "$kelda" group --data "$data" -q -o prev.jsonl - &
  pid=$!
  started=
  for _ in $(seq 1 200); do
    temporary=$(ls -A | grep "^prev\.jsonl\.partial-" | head -1)
    if [ -n "$temporary" ] && [ -s "$temporary" ]; then started=1; break; fi
    sleep 0.05
  done
  [ -n "$started" ] || fail "$signal: no temporary output appeared"
  kill -s $signal $pid
  wait $pid
  status=$?
  [ $status -gt 128 ] || fail "$signal: exit $status, expected death by the signal"
  cmp -s prev.jsonl prev.saved || fail "$signal: prev.jsonl changed"
  left=$(ls -A | grep "^prev\.jsonl\.partial-")
  [ -z "$left" ] || fail "$signal: left behind: $left"
done
set +m

# Many bad lines: 20 shown, every one in the rejects file.
{ cat "$examples"; for i in $(seq 1 100); do echo "broken line $i"; done; } > mixed.jsonl
"$kelda" group --data "$data" -q mixed.jsonl -o out.jsonl --rejects rejects.jsonl 2>err.txt
status=$?
[ $status -eq 1 ] || fail "rejects: exit $status, expected 1"
[ "$(grep -c 'not a grouping request' err.txt)" -eq 20 ] || fail "rejects: $(cat err.txt)"
grep -q "80 more input problems not shown; the rejects file lists them all" err.txt ||
  fail "rejects: $(tail -1 err.txt)"
[ "$(wc -l < rejects.jsonl)" -eq 100 ] || fail "rejects: $(wc -l < rejects.jsonl) lines"
lines=$(wc -l < "$examples")
grep -q "{\"input\":\"mixed.jsonl\",\"line\":$((lines + 100)),\"reason\":\"not a grouping request: .*\",\"raw\":\"broken line 100\"}" rejects.jsonl ||
  fail "rejects: last line $(tail -1 rejects.jsonl)"

[ $failures -eq 0 ] || exit 1
echo "all passed"
