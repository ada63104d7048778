#!/usr/bin/env bash
# The README's fuzz build compiles with clang: every source of the project (libraries,
# programs, tests, benchmarks, fuzz harnesses) is parsed by clang here, so that a source
# gcc takes and clang refuses fails in the test run rather than in the fuzz build.
# Only the precompiled headers are compiled; every other source is checked with
# -fsyntax-only and stands as an empty object, which keeps it to a few minutes on two cores.
# A library's sources are parsed a batch at a time (KORVELL_UNITY), so the project headers
# they share are parsed once per batch; each source is still parsed once, in its batch.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVELL_CLANG_BUILD_DIR:-${KORVELL_BUILD_DIR:-$root/build}-clang}
jobs=${KORVELL_JOBS:-$(nproc)}
mkdir -p "$build"
printf '' | clang -x c -c -o "$build/empty.o" -
# compile|link COMMAND...: a precompiled header is made as asked; any other compile only
# parses and leaves an empty object; a link leaves a program that does nothing, since an
# object needs only the programs its target waits for to exist.
step=$build/clang-step
cat >"$step" <<'WRAP'
#!/usr/bin/env bash
kind=$1
shift
out=""
prev=""
for a in "$@"; do
  [ "$prev" = "-o" ] && out=$a
  [ "$kind" = compile ] && [ "$a" = "-emit-pch" ] && exec "$@"
  prev=$a
done
if [ "$kind" = compile ]; then
  "$@" -fsyntax-only || exit $?
  [ -z "$out" ] || cp "$(dirname "$0")/empty.o" "$out"
else
  [ -z "$out" ] || { printf '#!/bin/sh\nexit 0\n' >"$out" && chmod +x "$out"; }
fi
WRAP
chmod +x "$step"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0 \
  -DKORVELL_FUZZ=OFF -DKORVELL_PCH=ON -DKORVELL_SANITIZE=OFF -DKORVELL_TESTS=ON -DKORVELL_BENCH=ON \
  -DKORVELL_DEBUG_INFO=full -DKORVELL_UNITY=ON -DCMAKE_CXX_COMPILER_LAUNCHER="$step;compile" -DCMAKE_C_COMPILER_LAUNCHER="$step;compile" \
  -DCMAKE_CXX_LINKER_LAUNCHER="$step;link" -DCMAKE_C_LINKER_LAUNCHER="$step;link" \
  >/dev/null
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
echo "check-clang: every source compiles with clang (${#objects[@]} compile units)"
