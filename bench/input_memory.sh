#!/usr/bin/env bash
# Peak memory of `kelda group` on the input shapes that once made it hold a
# whole line, a whole file or every spell (bench/input_shapes.py), each of
# about SIZE bytes (default 1 GiB), written to a file in WORK (default a
# folder under /tmp) or piped, and removed again. Prints one line per shape:
# the command's exit status, its peak resident memory, and the time taken.
#
#   bench/input_memory.sh [SIZE] [WORK]
#
# Not part of the test command: a full run writes and reads about 11 GiB
# and takes about half an hour on 4 threads.
set -euo pipefail
cd "$(dirname "$0")/.."
size=${1:-$((1 << 30))}
work=${2:-$(mktemp -d /tmp/kelda-input-memory.XXXXXX)}
build=${KELDA_BENCH_BUILD:-build/default}
jobs=${KELDA_BENCH_JOBS:-4}
cmake --build "$build" --target kelda kelda_sample_data >/dev/null
kelda=$PWD/$build/tools/kelda/kelda
data=$PWD/$build/data/sample
shapes="python3 $PWD/bench/input_shapes.py"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# measure NAME COMMAND...: runs the command under /usr/bin/time -v.
measure() {
  local name=$1
  shift
  local status=0
  /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || status=$?
  local rss seconds
  rss=$(awk -F: '/Maximum resident/ {print int($2 / 1024)}' "$work/time")
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time")
  printf '%-34s exit %s  peak %5s MiB  %s\n' "$name" "$status" "$rss" "$seconds"
}

# file SHAPE [EXTENSION]: writes the shape to a file and names it.
file() {
  local path=$work/$1.${2:-csv}
  $shapes "$1" "$size" >"$path"
  echo "$path"
}

echo "== $(uname -srm); $(nproc) cores; $size bytes a shape; --jobs $jobs; commit $(git rev-parse --short HEAD); load average $(cut -d' ' -f1-3 /proc/loadavg)"
group=("$kelda" group --data "$data" -q --jobs "$jobs" -o /dev/null)

input=$(file sorted)
measure "csv, spells together" "${group[@]}" "$input"
measure "csv, --sort" "${group[@]}" --sort --temp-dir "$work" "$input"
gzip -1 -c "$input" >"$input.gz"
rm -f "$input"
measure "csv.gz" "${group[@]}" "$input.gz"
rm -f "$input.gz"

input=$(file apart)
measure "csv, every spell apart (file)" "${group[@]}" "$input"
measure "csv, every spell apart, --sort" "${group[@]}" --sort --temp-dir "$work" "$input"
rm -f "$input"

measure "csv, one spell apart (pipe)" bash -c \
  "$shapes apart_once $size | $(printf '%q ' "${group[@]}") --mode APC --temp-dir $work -"

measure "csv, unclosed_quote (pipe)" bash -c \
  "$shapes unclosed_quote $size | $(printf '%q ' "${group[@]}") --mode APC --temp-dir $work -"
measure "csv, one line of the whole size (pipe)" bash -c \
  "$shapes csv_one_line $size | $(printf '%q ' "${group[@]}") --mode APC --temp-dir $work -"
for shape in unclosed_quote empty_ids semicolons; do
  input=$(file "$shape")
  measure "csv, $shape" "${group[@]}" "$input"
  rm -f "$input"
done

input=$(file numbers jsonl)
measure "jsonl, numbers" "${group[@]}" "$input"
measure "jsonl, numbers --coerce" "${group[@]}" --coerce "$input"
rm -f "$input"

input=$(file one_line jsonl)
measure "jsonl, one line of the whole size" "${group[@]}" "$input"
rm -f "$input"
measure "jsonl, one line of the whole size (pipe)" bash -c \
  "$shapes one_line $size | $(printf '%q ' "${group[@]}") -"
echo "== done; load average $(cut -d' ' -f1-3 /proc/loadavg)"
