#!/usr/bin/env bash
# Installs, with apt-get, every Debian package the build and the tests need.
# Idempotent: only what is missing is installed.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config git clang libclang-rt-14-dev ccache mold
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # Qt 6 Widgets, Gui, PrintSupport
  qt6-base-dev qt6-base-dev-tools libgl-dev libvulkan-dev libxkbcommon-dev
  # the main window answers X drag messages itself while a modal window blocks it
  libxcb1-dev
  # Qt's own dialogs in Chinese and Japanese
  qt6-translations-l10n
  # libraries under the platform layers
  libsqlite3-dev sqlite3 libmariadb-dev unixodbc-dev odbc-mariadb libsqliteodbc tdsodbc odbc-mdbtools
  mdbtools-dev libzip-dev libexpat1-dev libshp-dev libxlsxwriter-dev python3-xlwt mdbtools
  libgmp-dev libpng-dev libjpeg-dev libtiff-dev libboost-regex-dev libdmtx-dev
  zlib1g-dev libcurl4-openssl-dev libsodium-dev libuemf-dev libopencc-dev opencc
  # test oracles and servers
  libzxing-dev libzbar-dev libzint-dev libqrencode-dev dmtx-utils libemf2svg-dev librsvg2-bin libwmf-bin libtiff-tools
  mariadb-server poppler-utils cups libcups2-dev printer-driver-cups-pdf xvfb xauth
  # real pointer drags between two programs under the tests' own X server
  xdotool openbox
  # the desktop tools the installer registers with, and checks its entries by
  desktop-file-utils xdg-utils libfile-mimeinfo-perl shared-mime-info xdg-user-dirs
  # gio opens a file with its default program as the desktops do
  libglib2.0-bin
  # the tests build a comma locale (de_DE) with localedef from its source
  locales
  # fonts that the label faces map to
  fonts-noto-cjk fonts-liberation fontconfig
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: nothing missing"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# Servers installed here must not start on their own: the tests start their own copies.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
