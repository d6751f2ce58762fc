#!/usr/bin/env bash
# Copies the pages of the demo product's installations, as the end-to-end
# cases of the i686 stub caught them (tests/e2e/demo_cases.sh and
# release_cases.sh, the e2e32_* cases), into docs/demo/ (the page alone),
# where docs/optional-steps.md shows them.
#
#   update-demo-shots.sh ARTIFACTS_DIR
#
# ARTIFACTS_DIR: where `ctest -L e2e32` left them
# (build/native/e2e-artifacts-win32).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: $0 ARTIFACTS_DIR" >&2; exit 2; }
# case:page -> docs/demo/NAME.png, in the order the pages come.
shots=(
  demo_default_run:all-users:01-all-users
  demo_default_run:settings-folder:02-settings-folder
  demo_default_run:folder-confirm:03-folder-confirm
  demo_dp_add:java-private-system:04-java-private-system
  demo_restart:java-none-later:05-java-none-later
  release_nt40:java-newer-runtime:06-java-newer-runtime
  demo_default_run:progress-driver:07-progress-driver
  demo_restart:restart-notice:08-restart-notice
  release_win10:driver-error:09-driver-error
  release_win10:manual-driver:10-manual-driver
  demo_altered_devcon:devcon-refused:11-devcon-refused
  release_nt40:manual-driver-nt:12-manual-driver-nt
  demo_default_run:earlier-copy-1:13-earlier-copy
  demo_default_run:older-dll:14-older-dll
  demo_default_run:desktop-question:15-desktop-question
  demo_default_run:start-now-question:16-start-now-question
)
mkdir -p "$root/docs/demo"
rm -f "$root/docs/demo"/*.png
for shot in "${shots[@]}"; do
  IFS=: read -r case page name <<<"$shot"
  found=("$1/$case"-[0-9][0-9]-"$page".page.png)
  [ -f "${found[0]}" ] || { echo "update-demo-shots: no $case page $page in $1" >&2; exit 1; }
  # Small files: no metadata, the best zlib level.
  convert "${found[0]}" -strip -define png:compression-level=9 "$root/docs/demo/$name.png"
  echo "docs/demo/$name.png"
done
