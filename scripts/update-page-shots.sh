#!/usr/bin/env bash
# Copies the pages of a default installation, as the end-to-end run caught
# them, into docs/pages/ (NN-PAGE.png, the page alone), where README.md shows
# them.
#
#   update-page-shots.sh ARTIFACTS_DIR
#
# ARTIFACTS_DIR: where `ctest -L e2e` (build/native/e2e-artifacts) or
# scripts/run-main-job-wine.sh left the default_run case's screenshots.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: $0 ARTIFACTS_DIR" >&2; exit 2; }
shots=("$1"/default_run-[0-9][0-9]-*.page.png)
[ -f "${shots[0]}" ] || { echo "update-page-shots: no default_run pages in $1" >&2; exit 1; }
mkdir -p "$root/docs/pages"
rm -f "$root/docs/pages"/*.png
for shot in "${shots[@]}"; do
  name=$(basename "$shot" .page.png)
  name=${name#default_run-}
  # Small files: no metadata, the best zlib level.
  convert "$shot" -strip -define png:compression-level=9 "$root/docs/pages/$name.png"
  echo "docs/pages/$name.png"
done
