#!/usr/bin/env bash
# The national-scale answers of one `kelda` build, kept to compare a later
# build byte for byte: the release's workload grouped whole, APC spells
# only and NAC spells only (split by their "Group", which the generator
# writes first).
#
#   bench/group_answers.sh record  KELDA RELEASE_DIR ANSWERS_DIR
#   bench/group_answers.sh compare KELDA RELEASE_DIR ANSWERS_DIR
#
# record writes ANSWERS_DIR/{all,apc,nac}.jsonl; compare groups again into a
# scratch folder and compares each with cmp. Exit status 1 when any differs.
set -euo pipefail
if [ $# -ne 4 ] || { [ "$1" != record ] && [ "$1" != compare ]; }; then
  echo "usage: $0 record|compare KELDA RELEASE_DIR ANSWERS_DIR" >&2
  exit 2
fi
mode=$1 kelda=$2 release=${3%/}/ answers=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
grep '^{"Group":"APC",' "$release/workload.jsonl" > "$work/apc-in.jsonl"
grep '^{"Group":"NAC",' "$release/workload.jsonl" > "$work/nac-in.jsonl"
cp "$release/workload.jsonl" "$work/all-in.jsonl"

out=$work
[ "$mode" = record ] && mkdir -p "$answers" && out=$answers
for part in all apc nac; do
  "$kelda" group -q --data "$release" --jobs 8 "$work/$part-in.jsonl" -o "$out/$part.jsonl"
done
[ "$mode" = record ] && exit 0
status=0
for part in all apc nac; do
  if cmp "$answers/$part.jsonl" "$work/$part.jsonl"; then
    echo "$part: identical ($(wc -l < "$work/$part.jsonl") spells)"
  else
    status=1
  fi
done
exit $status
