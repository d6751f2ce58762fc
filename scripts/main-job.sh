#!/usr/bin/env bash
# The main job: builds everything, packs the sample KESTO SDK into installers
# (i686 product and x86_64 for Wine), verifies them with mkdist, and runs the
# product, the i686 installer, under 32-bit Wine (scripts/setup-wine32.sh) in
# a fresh prefix through the typical installation to "Install complete.",
# keeping a screenshot of every page. Without the 32-bit route (no network
# to the archive) the x86_64 installer stands in, and the job says so.
# The demo product's installers (samples/demo/make-demo.sh) land in out/demo.
# Everything it makes lands in out/ (or the folder given as $1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/out}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$root"

scripts/setup-deps.sh
scripts/setup-wine32.sh || echo "main job: the 32-bit route could not be set up" >&2
scripts/build-all.sh

mkdist=build/native/bin/mkdist
rm -rf "$out/kesto"
samples/kesto-sdk/build.sh "$out/kesto"
for installer in "$out/kesto/setup.exe" "$out/kesto/setup64.exe"; do
  "$mkdist" verify "$installer"
done
"$mkdist" list "$out/kesto/setup.exe"
# The demo product, whose sequence runs the engine's optional pages and steps.
rm -rf "$out/demo"
samples/demo/make-demo.sh "$out/demo"
for installer in "$out"/demo/setup-demo*.exe; do
  "$mkdist" verify "$installer"
done

scripts/run-main-job-wine.sh "$out/kesto" "$out/main-job"
echo "main job: installers in $out/kesto and $out/demo, page screenshots in $out/main-job"
