#!/usr/bin/env bash
# Configures and builds every preset the project ships: native (core, mkdist,
# tests), win32 (the product stub) and win64 (the stub run under Wine, and the
# test robot). Prints the stub sizes.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
for preset in native win32 win64; do
  [[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
for preset in win32 win64; do
  for stub in setup; do
    printf 'stub %-6s %7d bytes  build/%s/bin/%s.exe\n' "$preset" "$(stat -c %s "build/$preset/bin/$stub.exe")" "$preset" "$stub"
  done
done
