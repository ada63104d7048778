#!/usr/bin/env bash
# What the designer's undo history costs on large labels, through the real program on
# the release build. Run by hand:
#
#   bench/history_sequence.sh [LABEL...]   (default: long-lines long-texts rectangles empty-lines)
#
# Each label (written by kv_history_label) is opened as `korvell LABEL.kvd` under
# /usr/bin/time -v, on its own Xvfb (a free display of :60 to :69) with openbox and
# its own HOME, and driven by xdotool: Ctrl+A, Right, Ctrl+Z, Ctrl+S, then the window
# is closed. After the start and after each key the program is waited for until its
# CPU has been idle for a second (the second is not counted), at most
# KORVELL_HISTORY_LIMIT seconds (300). It prints the file's size, the seconds of each
# step with the peak resident MB so far (VmHWM), and the peak of the whole run
# ("Maximum resident set size") against the bound of three times the file plus 200 MB.
#
# Needs Xvfb, openbox and xdotool. KORVELL_BUILD_DIR: the release tree (build/);
# KORVELL_HISTORY_OUT: where the labels (kept between runs) and the runs go.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVELL_BUILD_DIR:-$root/build}
out=${KORVELL_HISTORY_OUT:-/tmp/korvell-history}
limit=${KORVELL_HISTORY_LIMIT:-300}
tool=${KORVELL_HISTORY_LABEL_TOOL:-$build/bench/kv_history_label}
[ -x "$build/bin/korvell" ] && [ -x "$tool" ] || { echo "build korvell and kv_history_label in $build first" >&2; exit 1; }
mkdir -p "$out/labels" "$out/runs"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo -1; }
now() { date +%s.%N; }
peak_mb() { awk '/VmHWM/ {printf "%.0f", $2 / 1024}' "/proc/$1/status" 2>/dev/null; }
since() { awk -v a="$(now)" -v b="$1" 'BEGIN {printf "%.1f", a - b - 1.0}'; }

# Until the program's CPU has been idle for a second, or it exits, or the limit passes.
settle() {
  local pid=$1 start last t quiet=0
  start=$(now)
  last=$(ticks "$pid")
  while [ -d "/proc/$pid" ]; do
    sleep 0.25
    t=$(ticks "$pid")
    if [ $((t - last)) -le 1 ]; then
      quiet=$((quiet + 1))
      [ $quiet -ge 4 ] && return 0
    else
      quiet=0
    fi
    last=$t
    awk -v a="$(now)" -v b="$start" -v l="$limit" 'BEGIN {exit !(a - b > l)}' && return 1
  done
  return 1
}

free_display() {
  local n
  for n in $(seq 60 69); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo "$n"; return; }
  done
  return 1
}

run_label() {
  local name=$1 dir=$out/runs/$1 file=$out/labels/$1.kvd
  [ -f "$file" ] || "$tool" "$file" "$name" >/dev/null || return 1
  rm -rf "$dir"
  mkdir -p "$dir/home" "$dir/program"
  chmod 700 "$dir"
  cp -a "$build/bin/." "$dir/program/"
  cp "$file" "$dir/label.kvd"
  local n; n=$(free_display) || { echo "no free display of :60 to :69" >&2; return 1; }
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  for _ in $(seq 50); do DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
  export DISPLAY=":$n"
  openbox >/dev/null 2>&1 &
  local wm=$!
  sleep 0.5
  local start; start=$(now)
  (cd "$dir" && env -u QT_QPA_PLATFORM -u KORVELL_UNATTENDED HOME="$dir/home" XDG_RUNTIME_DIR="$dir" \
     XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share" \
     /usr/bin/time -v -o "$dir/time.txt" "$dir/program/korvell" "$dir/label.kvd" >"$dir/out.txt" 2>&1) &
  local timer=$! pid=""
  for _ in $(seq 100); do pid=$(pgrep -n -f "^$dir/program/korvell") && break; sleep 0.1; done
  local main=""
  for _ in $(seq 3000); do
    main=$(xdotool search --onlyvisible --pid "$pid" --name 'Korvell' 2>/dev/null | head -1)
    [ -n "$main" ] && break
    sleep 0.1
  done
  local steps="" state=ok
  settle "$pid" || state=hung
  steps="open $(since "$start")s $(peak_mb "$pid")MB"
  xdotool windowactivate --sync "$main" 2>/dev/null
  # The canvas takes the keys: a click on it, right of the label.
  xdotool mousemove 1000 700 click 1
  settle "$pid" || state=hung
  local key
  for key in ctrl+a Right ctrl+z ctrl+s; do
    start=$(now)
    xdotool key --clearmodifiers "$key"
    settle "$pid" || state=hung
    steps="$steps, $key $(since "$start")s $(peak_mb "$pid")MB"
  done
  start=$(now)
  xdotool key --clearmodifiers alt+F4
  for _ in $(seq 600); do [ -d "/proc/$pid" ] || break; sleep 0.1; done
  [ -d "/proc/$pid" ] && { state="$state, still open after closing"; kill "$pid"; }
  steps="$steps, close $(awk -v a="$(now)" -v b="$start" 'BEGIN {printf "%.1f", a - b}')s"
  wait "$timer" 2>/dev/null
  kill "$wm" "$xvfb" 2>/dev/null; wait "$wm" "$xvfb" 2>/dev/null
  local size peak
  size=$(stat -c %s "$file")
  peak=$(awk -F': ' '/Maximum resident/ {printf "%.0f", $2 / 1024}' "$dir/time.txt")
  local saved=same; cmp -s "$file" "$dir/label.kvd" || saved=rewritten
  # The copies are large; what the run printed and measured stays.
  rm -rf "$dir/program" "$dir/home" "$dir"/label.kvd*
  printf '%-12s file %7.1f MB | %s | peak %5s MB, bound %5.0f MB | %s, file %s\n' "$name" \
    "$(awk -v s="$size" 'BEGIN {print s / 1048576}')" "$steps" "${peak:-?}" \
    "$(awk -v s="$size" 'BEGIN {print 3 * s / 1048576 + 200}')" "$state" "$saved"
}

for name in ${*:-long-lines long-texts rectangles empty-lines}; do
  run_label "$name"
done
