#!/usr/bin/env bash
# Runs an installer under Wine in a fresh prefix on a private X server and
# saves a screenshot of what it shows.
#
#   run-main-job-wine.sh SCREENSHOT.png [INSTALLER]
#
# Without INSTALLER: the valid-distribution case (a header-only KESTO
# distribution attached to build/win64/bin/setup.exe); the screenshot is the
# background window with its banner. With INSTALLER (e.g. one built by mkdist):
# its first screen. Either way the background window is then closed and the
# installer's exit code must be 0. Needs the win64 build (stub and robot) and
# the native build (make_fixture_installer). Logs and further screenshots stay
# in a folder beside SCREENSHOT.png, named after it with ".d".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 SCREENSHOT.png [INSTALLER]" >&2
  exit 2
fi
target=$1
mkdir -p "$(dirname "$target")"
target=$(cd "$(dirname "$target")" && pwd)/$(basename "$target")
artifacts="${target%.png}.d"
rm -rf "$artifacts"
mkdir -p "$artifacts"

args=(--stub "$root/build/win64/bin/setup.exe" --robot "$root/build/win64/bin/robot.exe"
  --fixture-tool "$root/build/native/bin/make_fixture_installer" --artifacts "$artifacts")
if [ $# -eq 2 ]; then
  E2E_INSTALLER=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
  export E2E_INSTALLER
  "$root/tests/e2e/cases.sh" "${args[@]}" given_installer
  cp "$artifacts/given_installer.png" "$target"
else
  "$root/tests/e2e/cases.sh" "${args[@]}" valid_distribution
  cp "$artifacts/valid_distribution-background.png" "$target"
fi
echo "screenshot: $target"
