#!/usr/bin/env bash
# Installs what is missing, builds with ASan/UBSan, and runs the whole test suite offscreen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
export KORVELL_SANITIZE=${KORVELL_SANITIZE:-ON}
export KORVELL_BUILD_DIR=${KORVELL_BUILD_DIR:-$root/build-test}
"$root/scripts/build.sh"
# A build without tests, as a package build makes it, configures, builds and starts.
"$root/scripts/check-build-without-tests.sh"
export QT_QPA_PLATFORM=offscreen
cd "$KORVELL_BUILD_DIR"
ctest --output-on-failure -j "${KORVELL_JOBS:-$(nproc)}" "$@"
