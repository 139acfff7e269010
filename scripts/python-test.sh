#!/usr/bin/env bash
# Installs the Python package into a virtual environment of Debian's own
# interpreter that also sees Debian's packages (pandas, matplotlib, pytest),
# runs its tests against the real plug-in of build/default, and runs the
# notebook-style example. Builds nothing: build/default must exist.
# The environment (build/pyenv) is made once and reused.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${KELDA_BUILD_DIR:-build/default}
venv=build/pyenv
if [ ! -f "$build/src/plugin/libkelda_2223.so" ]; then
  echo "python-test.sh: $build/src/plugin/libkelda_2223.so is missing;" \
    "build first: cmake --preset default && cmake --build --preset default" >&2
  exit 2
fi

if [ ! -x "$venv/bin/python" ]; then
  /usr/bin/python3 -m venv --system-site-packages "$venv"
fi
# Offline: the package has no dependencies beyond Debian's packages.
"$venv/bin/pip" install --quiet --no-index --no-build-isolation --force-reinstall ./python
rm -rf python/build python/kelda.egg-info

export KELDA_BUILD_DIR="$build"
"$venv/bin/python" -m pytest -p no:cacheprovider python/tests

png=build/python-example/service_lines.png
mkdir -p "$(dirname "$png")"
MPLBACKEND=Agg KELDA_LIBRARY="$build/src/plugin/libkelda_2223.so" \
  "$venv/bin/python" python/examples/service_lines.py \
  data/examples/episodes.csv "$build/data/sample" "$png"
if [ "$(head -c 4 "$png" | od -An -c | tr -d ' ')" != "211PNG" ]; then
  echo "python-test.sh: the example did not write a PNG to $png" >&2
  exit 1
fi
echo "python-test.sh: the example wrote $png"
