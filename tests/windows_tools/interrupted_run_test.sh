#!/usr/bin/env bash
# An interrupted `kelda group -o FILE` leaves the FILE of an earlier run as
# it was, and no temporary file behind.
#
#   interrupted_run_test.sh SIGNAL DATA_DIR WORK_DIR PROGRAM [PREFIX_ARGS...]
#
# The run reads standard input from a pipe that stays open, so it is still
# running, with its output under a temporary name, when SIGNAL (INT, or
# KILL, which no handler sees) arrives.
set -euo pipefail
signal=$1 data=$2 work=$3
shift 3

rm -rf "$work"
mkdir -p "$work"
output=$work/grouped.jsonl
printf 'the previous run\n' >"$output"
mkfifo "$work/input"
exec 3<>"$work/input"
# Job control, so that the background run does not start with SIGINT
# ignored (a program keeps a signal ignored that it was started with).
set -m
"$@" group --data "$data" -q -o "$output" - <"$work/input" &
pid=$!
printf '{"Group":"APC","Spell":{"Id":"S1","Episodes":[]}}\n' >&3

partial() { compgen -G "$output.partial-*" >/dev/null; }
for _ in $(seq 200); do
  partial && break
  sleep 0.1
done
if ! partial; then
  echo "no temporary output appeared beside $output" >&2
  kill -KILL "$pid" 2>/dev/null || true
  exit 1
fi
kill -s "$signal" "$pid"
wait "$pid" 2>/dev/null || true
exec 3>&-

if [ "$(cat "$output")" != "the previous run" ]; then
  echo "the interrupted run changed $output:" >&2
  head -c 300 "$output" >&2
  exit 1
fi
# The system removes the file when the last handle goes, a moment later.
for _ in $(seq 50); do
  partial || exit 0
  sleep 0.1
done
echo "a temporary output was left behind: $(compgen -G "$output.partial-*")" >&2
exit 1
