#!/usr/bin/env bash
# Builds everything and runs every test: the unit and dialog tests, the gallery plugin's and the
# published site's browser tests, then the unit tests again under the address and
# undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)

cmake --preset release
cmake --build --preset release
ctest --preset release -j"$jobs"

cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize -j"$jobs"
