#!/usr/bin/env bash
# Fails when a library includes a folder above it. Each line of LAYERS is one layer,
# lowest first: a folder may include its own folder and folders on lower lines, never
# a folder on its own line or a higher one. The folder of an #include "x/y.h" is the
# longest listed folder its path starts with. Tests, test support, benchmarks and
# fuzz harnesses may reach anywhere and are not checked.
# README.md's Layout list shows the same lines; this script fails when they drift.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

LAYERS='
platform/text platform/image platform/bignum platform/net
platform/profile platform/gdi
platform/shell platform/ado platform/edb platform/xlsx platform/ui platform/metafile platform/printing
platform/registry
document
barcode/linear barcode/matrix data
vardata/core print/engine barcode/linear/windows
barcode/paint
render barcode/paint/windows
designer vardata
print/printer vardata/windows
print
setup datasource export
panels
app installer resources
'

# Folders whose every file is test or benchmark code.
UNCHECKED='tests bench fuzz testdata cmake scripts'

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files --cached --others --exclude-standard)
else
  files=$(find . -type f -not -path './build*' -not -path './.git/*' | sed 's|^\./||')
fi

# The README's numbered layer list: each line's backticked folders, in order.
readme_layers=$(sed -n '/^## Layout/,/^## /p' README.md | grep -E '^[0-9]+\. `' |
  sed -E 's/^[0-9]+\. //; s/`([^`]*)`/\1/g; s/:.*$//; s/ +$//' || true)
script_layers=$(printf '%s\n' "$LAYERS" | sed '/^$/d')
if [[ "$readme_layers" != "$script_layers" ]]; then
  echo "check-layers: README.md's Layout list differs from the layers in scripts/check-layers.sh:" >&2
  diff <(printf '%s\n' "$script_layers") <(printf '%s\n' "$readme_layers") | sed 's/^/  /' >&2 || true
  exit 1
fi

sources=$(printf '%s\n' "$files" | grep -E '\.(c|cc|cpp|h|hpp)$' |
  grep -Ev '(^|/)testing/|_test\.|_test_|(^|/)test_|_bench\.|_fuzz\.' || true)

# awk reads the layer list, then the list of repository files, then every source.
list=$(mktemp)
trap 'rm -f "$list"' EXIT
printf '%s\n' "$files" >"$list"
status=0
# "./" keeps awk from reading a name with "=" as an assignment.
printf '%s\n' "$sources" | sed 's|^|./|' | tr '\n' '\0' | xargs -0 awk -v layers="$LAYERS" -v unchecked="$UNCHECKED" \
  -v filelist="$list" '
function folder_of(path,    best, f) {
  best = ""
  for (f in layer)
    if (index(path, f "/") == 1 && length(f) > length(best)) best = f
  return best
}
BEGIN {
  n = split(layers, lines, "\n")
  level = 0
  for (i = 1; i <= n; i++) {
    if (lines[i] == "") continue
    level++
    m = split(lines[i], names, " ")
    for (j = 1; j <= m; j++) layer[names[j]] = level
  }
  split(unchecked, skip, " ")
  for (i in skip) skipped[skip[i]] = 1
  while ((getline line < filelist) > 0) present[line] = 1
  failures = 0
}
FNR == 1 {
  path = substr(FILENAME, 3)
  top = path; sub(/\/.*/, "", top)
  here = folder_of(path)
  checked = !(top in skipped) && index(path, "/") > 0
  if (checked && here == "") {
    printf "%s: folder %s is in no layer of scripts/check-layers.sh\n", path, top
    failures++
    checked = 0
  }
}
checked && /^[ \t]*#[ \t]*include[ \t]*"[^"]*\/[^"]*"/ {
  inc = $0
  sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
  there = folder_of(inc)
  if (there == "") {
    t = inc; sub(/\/.*/, "", t)
    if (inc in present && !(t in skipped)) {
      printf "%s:%d: includes %s, whose folder is in no layer\n", path, FNR, inc
      failures++
    }
    next
  }
  if (there == here) next
  if (layer[there] > layer[here]) {
    printf "%s:%d: %s includes %s, a layer above it (%s)\n", path, FNR, here, inc, there
    failures++
  } else if (layer[there] == layer[here]) {
    printf "%s:%d: %s includes %s, a folder of its own layer (%s)\n", path, FNR, here, inc, there
    failures++
  }
}
END {
  if (failures) {
    printf "check-layers: %d include(s) against the layer order\n", failures
    exit 1
  }
}' || status=1
[[ $status -eq 0 ]] || exit 1
echo "check-layers: every library includes only the layers below it"
