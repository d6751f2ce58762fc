#!/usr/bin/env bash
# Runs the sample SDK's installer under Wine in a fresh prefix on a private X
# server, the way a user does the typical installation: every page in order,
# checked against its texts, to "Install complete." and exit code 0; then the
# installed files, the program group and install.ini are checked.
#
#   run-main-job-wine.sh SAMPLE_DIR ARTIFACTS_DIR
#
# The installer is the product, the i686 setup.exe, in a 32-bit prefix when
# the 32-bit route is set up (scripts/setup-wine32.sh); otherwise the x86_64
# setup64.exe stands in for it under the host's Wine. SAMPLE_DIR is what
# samples/kesto-sdk/build.sh wrote (setup.exe, setup64.exe, sdk/, dll/).
# ARTIFACTS_DIR receives a screenshot of every page (default_run-NN-PAGE.png,
# the page alone in .page.png) and the logs. Needs the win32 or win64 build
# (stub and robot) and the native build (make_fixture_installer).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 2 ]; then
  echo "usage: $0 SAMPLE_DIR ARTIFACTS_DIR" >&2
  exit 2
fi
sample=$(cd "$1" && pwd)
mkdir -p "$2"
artifacts=$(cd "$2" && pwd)
rm -f "$artifacts"/*.png "$artifacts"/*.log

if [ -f "${E2E_WINE32_DIR:-$root/build/wine32}/ready" ]; then
  export E2E_ROUTE=win32
  build=$root/build/win32
  echo "main job: the i686 installer (setup.exe) in a 32-bit prefix"
else
  export E2E_ROUTE=win64
  build=$root/build/win64
  echo "main job: no 32-bit route (scripts/setup-wine32.sh); the x86_64 installer (setup64.exe) stands in"
fi
"$root/tests/e2e/cases.sh" --stub "$build/bin/setup.exe" \
  --robot "$build/bin/robot.exe" \
  --fixture-tool "$root/build/native/bin/make_fixture_installer" \
  --artifacts "$artifacts" --sample "$sample" --licence "$root/resources/license.txt" default_run
echo "pages:"
ls "$artifacts"/default_run-[0-9]*.page.png
