#!/usr/bin/env bash
# Runs every test: installs what is missing, builds all presets, runs the
# fuzzers' short fixed-seed pass, then every CTest test (unit, tool, interop
# and the end-to-end cases under Wine). CTest's summary is the last thing printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
scripts/build-all.sh
if [[ -x scripts/fuzz-smoke.sh ]]; then
  scripts/fuzz-smoke.sh
fi
ctest --preset native -j "$(nproc)"
