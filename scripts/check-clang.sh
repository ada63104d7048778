#!/usr/bin/env bash
# The README's fuzz build compiles with clang: compiles every source of the project
# (libraries, programs, tests, benchmarks, fuzz harnesses) with clang into objects,
# unoptimised and without linking, so that a source gcc takes and clang refuses fails
# here rather than in the fuzz build. With ccache installed the objects are reused.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVELL_CLANG_BUILD_DIR:-${KORVELL_BUILD_DIR:-$root/build}-clang}
jobs=${KORVELL_JOBS:-$(nproc)}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  # A clang precompiled header is cached only with these.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi
# Precompiled headers on: parsing Qt once per kind of code is most of the saving. The
# fuzz build itself compiles without them, so a forgotten include still shows there.
# Unoptimised and without debug information: only whether clang takes the source counts.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0 \
  -DKORVELL_FUZZ=OFF -DKORVELL_PCH=ON -DKORVELL_SANITIZE=OFF -DKORVELL_TESTS=ON -DKORVELL_BENCH=ON \
  -DKORVELL_DEBUG_INFO=full "${launcher[@]}" >/dev/null
mapfile -t objects < <(ninja -C "$build" -t targets all | sed -n 's/^\([^:]*\.o\): \(CXX\|C\)_COMPILER.*/\1/p')
if [ ${#objects[@]} -eq 0 ]; then
  echo "check-clang: no sources found in $build" >&2
  exit 1
fi
ninja -C "$build" -j "$jobs" "${objects[@]}" >"$build/check-clang.log" 2>&1 || {
  grep -E 'error|FAILED' "$build/check-clang.log" | head -40 >&2
  echo "check-clang: a source does not compile with clang (log: $build/check-clang.log)" >&2
  exit 1
}
echo "check-clang: ${#objects[@]} sources compile with clang"
