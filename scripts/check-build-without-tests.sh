#!/usr/bin/env bash
# A package build has no tests: builds Korvell as scripts/run.sh does (only the programs
# and their data, -DKORVELL_TESTS=OFF) into a build folder of its own, and starts the
# program offscreen.
# The folder sits beside $KORVELL_BUILD_DIR, so with ccache installed (see
# scripts/build.sh) the objects of that build are reused.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVELL_NOTESTS_BUILD_DIR:-${KORVELL_BUILD_DIR:-$root/build}-notests}
KORVELL_BUILD_DIR=$build KORVELL_PROGRAMS_ONLY=1 "$root/scripts/build.sh"

program=$build/bin/korvell
built_tests=$(find "$build" \( -path "$build/tests/*" -o -path "$build/bench/*" -o -name '*_test' -o -name '*_bench' \) \
  -type f -perm -u+x 2>/dev/null | head -3)
if [ -n "$built_tests" ]; then
  echo "check-build-without-tests: test or benchmark programs were built: $built_tests" >&2
  exit 1
fi

# The program in a home, runtime folder and program folder of its own, so that
# nothing of the user's or of the test build is read or changed.
scratch=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch/home" "$scratch/runtime"
cp -a "$build/bin" "$scratch/program"
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime XDG_CONFIG_HOME=$scratch/home/.config
export QT_QPA_PLATFORM=offscreen KORVELL_UNATTENDED=1 ASAN_OPTIONS=detect_leaks=0
chmod 700 "$scratch/runtime"

# Through start-up to the command line: asked to print a label, it creates its main
# window, reaches the print step and ends with code 1 and the reader's message.
set +e
errors=$("$scratch/program/korvell" -Print /nonexistent/label.kvd 2>&1 >/dev/null)
rc=$?
set -e
if [ "$rc" -ne 1 ] || { [[ "$errors" != */nonexistent/label.kvd* ]] && [[ "$errors" != *文件打开失败* ]]; }; then
  echo "check-build-without-tests: korvell -Print ended with $rc: $errors" >&2
  exit 1
fi

# Access databases are read by the reader program beside korvell: it is there and
# refuses a file that is no database with its own exit code.
reader=$scratch/program/korvell_access_reader
set +e
"$reader" /nonexistent/file.mdb >/dev/null 2>&1
rc=$?
set -e
if [ ! -x "$reader" ] || [ "$rc" -ne 1 ]; then
  echo "check-build-without-tests: the Access reader program is missing or ended with $rc" >&2
  exit 1
fi

# Started plainly, it takes its lock and keeps running until it is ended.
"$scratch/program/korvell" >"$scratch/out.txt" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  [ -e "$XDG_RUNTIME_DIR/Korvell7911082005.lock" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
sleep 2
if ! kill -0 "$pid" 2>/dev/null || [ ! -e "$XDG_RUNTIME_DIR/Korvell7911082005.lock" ]; then
  echo "check-build-without-tests: korvell did not keep running:" >&2
  cat "$scratch/out.txt" >&2
  exit 1
fi
echo "check-build-without-tests: korvell built without tests and started offscreen"
