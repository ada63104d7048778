#!/usr/bin/env bash
# Installs what is missing, builds with ASan/UBSan, and runs the whole test suite offscreen.
# KORVELL_JOBS limits the build and ctest to that many jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

phases=()
phase_start=$SECONDS
phase_done() {
  phases+=("$(printf '%-14s %4d s' "$1" $((SECONDS - phase_start)))")
  phase_start=$SECONDS
}
report() {
  echo "test.sh: phase times ($(nproc) cores, ${KORVELL_JOBS:-$(nproc)} jobs):"
  printf '  %s\n' "${phases[@]}"
}
trap report EXIT

"$root/scripts/install-deps.sh"
phase_done install

# No library includes a folder above it (reads the sources only, before the build).
"$root/scripts/check-layers.sh"
phase_done layers

# The fuzz build compiles with clang: every source must parse with it too.
KORVELL_CLANG_BUILD_DIR=${KORVELL_BUILD_DIR:-$root/build-test}-clang "$root/scripts/check-clang.sh"
phase_done clang

export KORVELL_SANITIZE=${KORVELL_SANITIZE:-ON}
export KORVELL_BUILD_DIR=${KORVELL_BUILD_DIR:-$root/build-test}
# Line tables are all the sanitizers' stack traces need; bench/ is built by hand.
export KORVELL_DEBUG_INFO=${KORVELL_DEBUG_INFO:-lines}
export KORVELL_BENCH=${KORVELL_BENCH:-OFF}
"$root/scripts/build.sh"
phase_done build

# A build without tests, as a package build makes it, configures, builds and starts.
"$root/scripts/check-build-without-tests.sh"
phase_done "package check"

export QT_QPA_PLATFORM=offscreen
cd "$KORVELL_BUILD_DIR"
ctest --output-on-failure -j "${KORVELL_JOBS:-$(nproc)}" "$@"
phase_done tests
