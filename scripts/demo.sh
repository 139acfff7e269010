#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and the kelda tool, and groups
# the bundled example spells with the bundled sample reference data.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target kelda kelda_sample_data

kelda=build/default/tools/kelda/kelda
data=build/default/data/sample/

echo "== kelda data check $data"
"$kelda" data check "$data"

echo
echo "== kelda group (JSON lines): data/examples/spells.jsonl"
"$kelda" group --data "$data" --format jsonl --summary build/default/spells-summary.json \
  data/examples/spells.jsonl

echo
echo "== kelda group (CSV): data/examples/episodes.csv"
"$kelda" group --data "$data" --format csv --mode APC data/examples/episodes.csv

echo
echo "Summary of the JSON-lines run: build/default/spells-summary.json"
