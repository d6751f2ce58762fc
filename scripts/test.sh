#!/usr/bin/env bash
# Runs every test: installs what is missing, builds all presets, runs the
# fuzzers' short fixed-seed pass, then every CTest test (unit, tool, interop
# and the end-to-end cases under Wine: the x86_64 stub under the host's Wine
# and the product, the i686 stub, under 32-bit Wine, two at a time). CTest's
# summary is the last thing printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
# Without the 32-bit route the e2e32_* cases fail; everything else still runs.
scripts/setup-wine32.sh || echo "test: the 32-bit route could not be set up; the e2e32 cases will fail" >&2
scripts/build-all.sh
if [[ -x scripts/fuzz-smoke.sh ]]; then
  scripts/fuzz-smoke.sh
fi
# A failing test is run once more before it counts: a Wine case's first window
# has once taken over a minute to come while the 32-bit route's emulator ran
# beside it, with the same tree passing before and after. A fault that repeats
# still fails the run, and the first failure stays in the log.
ctest --preset native -j "$(nproc)" --repeat until-pass:2
