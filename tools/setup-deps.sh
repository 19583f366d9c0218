#!/usr/bin/env bash
# Installs the Debian packages the suite needs to build and test, when any is missing.
# Non-interactive; safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config lld ccache
  qtbase5-dev qtbase5-dev-tools qtbase5-private-dev libqt5serialport5-dev qtmultimedia5-dev
  libqt5svg5-dev qttools5-dev qttools5-dev-tools libqt5sql5-sqlite
  libsqlite3-dev sqlite3 libcrypt-dev libxlsxwriter-dev libfreexl-dev libgsf-1-dev
  libzip-dev zlib1g-dev libcurl4-openssl-dev libcups2-dev cups-daemon cups-client nftables iproute2 util-linux openssl
  xvfb poppler-utils fonts-dejavu-core libreoffice-writer-nogui
  python3 python3-openpyxl python3-xlrd python3-xlwt
  qttranslations5-l10n adwaita-icon-theme locales-all
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Says what is missing and how to install it, for a user who cannot or whose
# installation failed.
how_to_install() {
  echo "setup-deps.sh: these Debian packages are missing: ${missing[*]}" >&2
  echo "setup-deps.sh: install them as root (or with sudo) with:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    how_to_install
    exit 1
  fi
  SUDO="sudo"
fi
echo "setup-deps.sh: installing the missing Debian packages: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if ! { $SUDO apt-get update -q </dev/null &&
       $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null; }; then
  how_to_install
  exit 1
fi
