#!/usr/bin/env bash
# Installs the Debian packages the suite needs to build and test, when any is missing.
# Non-interactive; safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config lld
  qtbase5-dev qtbase5-dev-tools qtbase5-private-dev libqt5serialport5-dev qtmultimedia5-dev
  libqt5svg5-dev qttools5-dev qttools5-dev-tools libqt5sql5-sqlite
  libsqlite3-dev sqlite3 libcrypt-dev libxlsxwriter-dev libfreexl-dev libgsf-1-dev
  libzip-dev zlib1g-dev libcups2-dev cups-daemon nftables iproute2 util-linux openssl
  xvfb poppler-utils fonts-dejavu-core libreoffice-writer-nogui
  python3 python3-openpyxl python3-xlrd python3-xlwt
  qttranslations5-l10n adwaita-icon-theme locales-all
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q </dev/null
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
