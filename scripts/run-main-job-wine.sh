#!/usr/bin/env bash
# Runs the sample SDK's installer under Wine in a fresh prefix on a private X
# server, the way a user does the typical installation: every page in order,
# checked against its texts, to "Install complete." and exit code 0; then the
# installed files, the program group and install.ini are checked.
#
#   run-main-job-wine.sh SAMPLE_DIR ARTIFACTS_DIR
#
# SAMPLE_DIR is what samples/kesto-sdk/build.sh wrote (setup64.exe, sdk/,
# dll/). ARTIFACTS_DIR receives a screenshot of every page
# (default_run-NN-PAGE.png, the page alone in .page.png) and the logs. Needs
# the win64 build (stub and robot) and the native build
# (make_fixture_installer).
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

"$root/tests/e2e/cases.sh" --stub "$root/build/win64/bin/setup.exe" \
  --robot "$root/build/win64/bin/robot.exe" \
  --fixture-tool "$root/build/native/bin/make_fixture_installer" \
  --artifacts "$artifacts" --sample "$sample" --licence "$root/resources/license.txt" default_run
echo "pages:"
ls "$artifacts"/default_run-[0-9]*.page.png
