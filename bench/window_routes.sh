#!/usr/bin/env bash
# Hostile data sources through the two windows a user opens them in, on the release
# build: the print settings window (File menu, print settings) and the source's own
# window (a double click on the source's line in the source tree of the "数据库" tab). Run by hand:
#
#   bench/window_routes.sh [INPUT...]        (default: every input)
#
# Each run starts `korvell LABEL.kvd` under /usr/bin/time -v, on its own Xvfb with
# openbox, with its own HOME and a copy of the program folder, and drives the route
# with xdotool. It prints, per input and route: the seconds from the key or click to
# the program settling (its CPU idle) with a window up, the peak resident MB then and
# at exit, the titles of the windows shown, and the screenshot taken then.
#
# Needs Xvfb, openbox, xdotool, sqlite3, python3 and ImageMagick's import.
# KORVELL_ROUTES: the routes to take ("print source"); KORVELL_BUILD_DIR: the release
# tree (build/); KORVELL_ROUTES_OUT: where the inputs
# (kept between runs, they take a while to make), runs and screenshots go.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVELL_BUILD_DIR:-$root/build}
out=${KORVELL_ROUTES_OUT:-/tmp/korvell-window-routes}
inputs=$out/inputs
limit=${KORVELL_ROUTES_LIMIT:-120}  # seconds a route may take before it counts as hung
mkdir -p "$inputs" "$out/runs"
label_tool=$build/bench/kv_window_route_label
[ -x "$build/bin/korvell" ] && [ -x "$label_tool" ] || { echo "build korvell and kv_window_route_label in $build first" >&2; exit 1; }

make_inputs() {
  cd "$inputs" || exit 1
  [ -f large.db ] || sqlite3 large.db "pragma journal_mode=off; begin; create table items(code integer, name text);
    with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000000)
    insert into items select i, 'Item ' || i from n; commit;"
  [ -f nul.txt ] || head -c $((100 << 20)) /dev/zero > nul.txt
  # A first line of 100,000 fields, and a table whose one value is a 500 MB blob.
  [ -f wide.csv ] || { seq -s, 1 100000 > wide.csv.part && seq -s, 2 100001 >> wide.csv.part && mv wide.csv.part wide.csv; }
  [ -f blob.db ] || { sqlite3 blob.db.part "create table items(code integer, name blob);
    insert into items values (1, zeroblob(500 * 1024 * 1024));" && mv blob.db.part blob.db; }
  python3 - <<'EOF'
import os, sqlite3, struct, zipfile, zlib
def once(path, write):
    if not os.path.exists(path):
        write(path + '.part')
        os.rename(path + '.part', path)
# A text-driver table whose header repeats one name 20,000 times.
os.makedirs('header', exist_ok=True)
with open('header/Schema.ini', 'wb') as f:
    f.write(b'[data.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n')
with open('header/data.csv', 'wb') as f:
    f.write(b','.join([b'A'] * 20000) + b'\r\n' + b','.join([b'v'] * 20000) + b'\r\n')
def line(path):
    chunk = b'1234567,' * (1 << 17)
    with open(path, 'wb') as f:
        for _ in range(250):
            f.write(chunk)
once('line.csv', line)
# A table whose root page is overwritten.
def damaged(path):
    db = sqlite3.connect(path)
    db.execute('create table items(code integer, name text)')
    db.executemany('insert into items values (?, ?)', ((i, 'Item %d' % i) for i in range(1, 5001)))
    db.commit()
    db.close()
    with open(path, 'r+b') as f:
        f.seek(4096)
        f.write(b'\xff' * 4096)
once('damaged.db', damaged)
# A dBase header that claims 2^31 records of which three are there.
def huge(path):
    head = struct.pack('<B3BIHH20x', 3, 124, 1, 1, 1 << 31, 32 + 32 + 1, 11)
    field = b'CODE'.ljust(11, b'\0') + b'C' + b'\0' * 4 + bytes([10, 0]) + b'\0' * 14
    with open(path, 'wb') as f:
        f.write(head + field + b'\r' + b''.join(b' %010d' % i for i in range(1, 4)) + b'\x1a')
once('huge.dbf', huge)
os.makedirs('folder.dbf', exist_ok=True)
# 8000 x 8000 grey pixels, white with a black bar.
def png(path):
    W = H = 8000
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    white, bar = b'\0' + b'\xff' * W, b'\0' + b'\xff' * 1000 + b'\0' * 400 + b'\xff' * (W - 1400)
    z, idat = zlib.compressobj(6), bytearray()
    for y in range(H):
        idat += z.compress(bar if 1000 <= y < 7000 else white)
    idat += z.flush()
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 0, 0, 0, 0)) +
                chunk(b'IDAT', bytes(idat)) + chunk(b'IEND', b''))
once('large.png', png)
EOF
  for kind in million sheets styles inflates value; do
    [ -f $kind.xlsx ] || { python3 "$root/bench/hostile_workbook.py" $kind $kind.xlsx.part && mv $kind.xlsx.part $kind.xlsx; }
  done
  local i=$inputs
  "$label_tool" "$i/sqlite_first.kvd" sqlite "$i/large.db" items 1-10
  "$label_tool" "$i/sqlite_last.kvd" sqlite "$i/large.db" items 9999991-10000000
  "$label_tool" "$i/header.kvd" custom "$i/header" data.csv
  "$label_tool" "$i/line.kvd" text "$i/line.csv"
  "$label_tool" "$i/nul.kvd" text "$i/nul.txt"
  "$label_tool" "$i/picture.kvd" picture "$i/large.png"
  "$label_tool" "$i/xlsx_sheets.kvd" excel "$i/sheets.xlsx"
  "$label_tool" "$i/xlsx_styles.kvd" excel "$i/styles.xlsx"
  "$label_tool" "$i/xlsx_million.kvd" excel "$i/million.xlsx" "" 1-10
  "$label_tool" "$i/xlsx_inflates.kvd" excel "$i/inflates.xlsx"
  "$label_tool" "$i/sqlite_damaged.kvd" sqlite "$i/damaged.db" items
  "$label_tool" "$i/dbf_huge.kvd" dbf "$i/huge.dbf"
  "$label_tool" "$i/dbf_folder.kvd" dbf "$i/folder.dbf"
  "$label_tool" "$i/text_wide.kvd" text "$i/wide.csv"
  "$label_tool" "$i/sqlite_blob.kvd" sqlite "$i/blob.db" items
  "$label_tool" "$i/xlsx_value.kvd" excel "$i/value.xlsx"
  cd - >/dev/null || exit 1
}

# The process's CPU ticks so far.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo -1; }
peak_mb() { awk '/VmHWM/ {printf "%.0f", $2 / 1024}' "/proc/$1/status" 2>/dev/null; }
now() { date +%s.%N; }
# Titles of the program's visible windows, one a line.
titles() { for w in $(xdotool search --onlyvisible --pid "$1" --name '' 2>/dev/null); do xdotool getwindowname "$w"; done | sort -u; }

# Waits until the program shows a window whose title `before` (the titles before the
# route) lacks and its CPU has then been idle for a second, or `limit` seconds pass.
# Prints the outcome (settled, hung or exited) and the seconds to the new window.
settle() {
  local pid=$1 before=$2 start=$3 last quiet=0 t shown=""
  last=$(ticks "$pid")
  while :; do
    sleep 0.25
    [ -d "/proc/$pid" ] || { echo "exited ${shown:--}"; return; }
    t=$(ticks "$pid")
    if [ -z "$shown" ] && [ -n "$(titles "$pid" | grep -vxF -f <(printf '%s\n' "$before"))" ]; then
      shown=$(awk -v a="$(now)" -v b="$start" 'BEGIN {printf "%.1f", a - b}')
    fi
    if [ -n "$shown" ] && [ $((t - last)) -le 2 ]; then
      quiet=$((quiet + 1))
      [ $quiet -ge 4 ] && { echo "settled $shown"; return; }
    else
      quiet=0
    fi
    last=$t
    awk -v a="$(now)" -v b="$start" -v l="$limit" 'BEGIN {exit !(a - b > l)}' && { echo "hung ${shown:--}"; return; }
  done
}

free_display() {
  local n=120
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo "$n"
}

run_route() {
  local name=$1 route=$2 dir=$out/runs/$1-$2
  rm -rf "$dir"
  mkdir -p "$dir/home" "$dir/program"
  cp -a "$build/bin/." "$dir/program/"
  local n; n=$(free_display)
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  for _ in $(seq 50); do DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
  export DISPLAY=":$n"
  openbox >/dev/null 2>&1 &
  local wm=$!
  sleep 0.5
  (cd "$dir" && env -u QT_QPA_PLATFORM -u KORVELL_UNATTENDED HOME="$dir/home" XDG_RUNTIME_DIR="$dir" \
     XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share" \
     /usr/bin/time -v -o "$dir/time.txt" "$dir/program/korvell" "$inputs/$name.kvd" >"$dir/out.txt" 2>&1) &
  local timer=$! pid=""
  for _ in $(seq 100); do pid=$(pgrep -n -f "^$dir/program/korvell") && break; sleep 0.1; done
  # The main window, with the label open.
  local main="" t_open=$(now)
  for _ in $(seq 600); do
    main=$(xdotool search --onlyvisible --pid "$pid" --name 'Korvell' 2>/dev/null | head -1)
    [ -n "$main" ] && break
    sleep 0.1
  done
  local main_title; main_title=$(xdotool getwindowname "$main" 2>/dev/null)
  settle_main() { local l; l=$(ticks "$pid"); for _ in $(seq 240); do sleep 0.25; local t; t=$(ticks "$pid"); [ $((t - l)) -le 1 ] && return; l=$t; done; }
  settle_main
  local open_s; open_s=$(awk -v a="$(now)" -v b="$t_open" 'BEGIN {printf "%.1f", a - b}')
  local open_mb; open_mb=$(peak_mb "$pid")
  xdotool windowactivate --sync "$main" 2>/dev/null; sleep 0.3
  local before; before=$(titles "$pid")
  local start; start=$(now)
  if [ "$route" = print ]; then
    # File menu, print settings.
    xdotool key --clearmodifiers alt+f; sleep 0.3; xdotool key u
  else
    # The source's own window: the "数据库" tab beside the canvas, the source's lines
    # unfolded, a double click on its first line (the main window fills the 1600 x 1000
    # screen; these are the places it puts them).
    xdotool mousemove 1417 165 click 1; sleep 0.5
    xdotool mousemove 1369 244 click 1; sleep 0.5
    start=$(now)
    xdotool mousemove 1450 262 click --repeat 2 --delay 80 1
  fi
  local state shown_s; read -r state shown_s < <(settle "$pid" "$before" "$start")
  # The second of quiet that told it settled is not counted.
  local secs; secs=$(awk -v a="$(now)" -v b="$start" 'BEGIN {printf "%.1f", a - b - 1.0}')
  local mb; mb=$(peak_mb "$pid")
  /usr/bin/import -window root "$dir/shot.png" 2>/dev/null
  local shown; shown=$(titles "$pid" | grep -vxF -f <(printf '%s\n' "$before") | paste -sd '|')
  kill "$pid" 2>/dev/null
  wait "$timer" 2>/dev/null
  local exit_mb; exit_mb=$(awk -F': ' '/Maximum resident/ {printf "%.0f", $2 / 1024}' "$dir/time.txt" 2>/dev/null)
  kill "$wm" 2>/dev/null; kill "$xvfb" 2>/dev/null; wait "$wm" "$xvfb" 2>/dev/null
  printf '%-15s %-6s open %5ss %4sMB | %-7s window %5ss settled %6ss %5sMB (exit %sMB) | %s | %s\n' "$name" \
    "$route" "$open_s" "$open_mb" "$state" "$shown_s" "$secs" "$mb" "${exit_mb:-?}" "${shown:-none}" "$dir/shot.png"
}

make_inputs
all="sqlite_first sqlite_last header line nul picture xlsx_sheets xlsx_styles xlsx_million xlsx_inflates sqlite_damaged dbf_huge dbf_folder text_wide sqlite_blob xlsx_value"
for name in ${*:-$all}; do
  for route in ${KORVELL_ROUTES:-print source}; do
    [ "$name-$route" = picture-source ] || run_route "$name" "$route"
  done
done
