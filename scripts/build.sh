#!/usr/bin/env bash
# Configures and builds Korvell into build/ (or $KORVELL_BUILD_DIR).
# KORVELL_SANITIZE=ON builds with ASan and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVELL_BUILD_DIR:-$root/build}
jobs=${KORVELL_JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE="${KORVELL_BUILD_TYPE:-RelWithDebInfo}" \
  -DKORVELL_SANITIZE="${KORVELL_SANITIZE:-OFF}" >/dev/null
cmake --build "$build" -j "$jobs"
