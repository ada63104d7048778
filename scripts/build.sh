#!/usr/bin/env bash
# Configures and builds Korvell into build/ (or $KORVELL_BUILD_DIR).
# KORVELL_SANITIZE=ON builds with ASan and UBSan; KORVELL_BENCH=OFF leaves out bench/;
# KORVELL_DEBUG_INFO=lines keeps line tables only; KORVELL_PROGRAMS_ONLY=1 builds only
# the programs and their data, as a package build does (no tests, no bench/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVELL_BUILD_DIR:-$root/build}
jobs=${KORVELL_JOBS:-$(nproc)}
# With ccache installed, builds of the same sources in sibling folders share their
# objects (paths relative to the source root, no folder in the hash).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  # Sources compiled with a precompiled header are cached only with these.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}
fi
tests=ON
bench=${KORVELL_BENCH:-ON}
if [ "${KORVELL_PROGRAMS_ONLY:-0}" = 1 ]; then
  tests=OFF
  bench=OFF
fi
# KORVELL_CMAKE_ARGS: further options, e.g. -DKORVELL_UNITY=ON.
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE="${KORVELL_BUILD_TYPE:-RelWithDebInfo}" \
  -DKORVELL_SANITIZE="${KORVELL_SANITIZE:-OFF}" -DKORVELL_TESTS="$tests" -DKORVELL_BENCH="$bench" \
  -DKORVELL_DEBUG_INFO="${KORVELL_DEBUG_INFO:-full}" "${launcher[@]}" ${KORVELL_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$jobs"
