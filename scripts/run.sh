#!/usr/bin/env bash
# Installs what is missing, builds, and starts Korvell from its program folder
# (Ksystem.ini, LANGUAGE/All.lngu, Template/, Picture Library/) with its embedded defaults.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# Only what the program needs: the tests and bench/ are scripts/build.sh's.
KORVELL_PROGRAMS_ONLY=1 "$root/scripts/build.sh"
exec "${KORVELL_BUILD_DIR:-$root/build}/bin/korvell" "$@"
