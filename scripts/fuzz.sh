#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build (README) over their seed corpora,
# a few at a time, and prints each target's runs, coverage and result.
#
#   scripts/fuzz.sh [TARGET ...]        every target when none is named
#
# KORVELL_BUILD_DIR    the fuzz build (build-fuzz)
# KORVELL_FUZZ_SECONDS how long each target runs (600)
# KORVELL_FUZZ_JOBS    targets run at once (4)
# KORVELL_FUZZ_OUT     where each target's new inputs, log and findings go
#                      (BUILD/fuzz-runs/TARGET/)
# KORVELL_FUZZ_FLAGS   further libFuzzer options, e.g. -ignore_crashes=1 to count
#                      crashes of a known fault and go on
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVELL_BUILD_DIR:-$root/build-fuzz}
seconds=${KORVELL_FUZZ_SECONDS:-600}
jobs=${KORVELL_FUZZ_JOBS:-4}
out=${KORVELL_FUZZ_OUT:-$build/fuzz-runs}
list=$build/fuzz_targets.txt
if [ ! -s "$list" ]; then
  echo "fuzz.sh: no fuzz targets in $build (configure it with CXX=clang++ CC=clang)" >&2
  exit 1
fi

# ASan's default quarantine (256 MB of freed memory kept back) alone passes a
# 256 MB limit; a small one leaves the limit to what the reader holds. Handing
# freed memory back to the system stalls a loaded machine past the timeout.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1:detect_leaks=1:strict_string_checks=1}
# Leaks inside system libraries that the program cannot free.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/testdata/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

run_one() {
  local name=$1 corpus=$2 dir=$out/$1
  mkdir -p "$dir/corpus"
  # One child process at a time (-fork=1): a timeout or out-of-memory input is
  # saved and counted and the run goes on; a crash ends it.
  local cmd=("$build/bin/$name" -fork=1 -timeout=1 -rss_limit_mb=512 -max_total_time="$seconds"
             -artifact_prefix="$dir/" ${KORVELL_FUZZ_FLAGS:-} "$dir/corpus" "$corpus")
  printf 'ASAN_OPTIONS=%s LSAN_OPTIONS=%s %s\n' "$ASAN_OPTIONS" "$LSAN_OPTIONS" "${cmd[*]}" > "$dir/command"
  local rc=0
  "${cmd[@]}" > "$dir/log" 2>&1 || rc=$?
  echo "$rc" > "$dir/rc"
}

names=()
declare -A corpora
while IFS=$'\t' read -r name corpus; do
  if [ $# -eq 0 ] || [[ " $* " == *" $name "* ]]; then
    names+=("$name")
    corpora[$name]=$corpus
  fi
done < "$list"

running=0
for name in "${names[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$name" "${corpora[$name]}" &
  running=$((running + 1))
done
wait

printf '%-28s %12s %8s %8s  %-20s %s\n' target runs cov ft oom/timeout/crash result
for name in "${names[@]}"; do
  dir=$out/$name
  # The fork mode's last line: "#RUNS: cov: N ft: N corp: N exec/s N oom/timeout/crash: A/B/C time: ..."
  last=$(grep -E '^#[0-9]+: cov:' "$dir/log" | tail -n 1 || true)
  runs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' <<<"$last")
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  counts=$(sed -n 's/.*oom\/timeout\/crash: \([0-9/]*\).*/\1/p' <<<"$last")
  result=ok
  if [ "$(cat "$dir/rc")" != 0 ]; then
    result="FINDING: $(grep -m1 -E 'SUMMARY: |deadly signal|ERROR: libFuzzer' "$dir/log" || echo "exit code $(cat "$dir/rc")")"
  fi
  artifacts=$(cd "$dir" && ls -d crash-* oom-* timeout-* leak-* slow-unit-* 2>/dev/null | tr '\n' ' ' || true)
  printf '%-28s %12s %8s %8s  %-20s %s %s\n' "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${counts:-?}" "$result" "$artifacts"
done
