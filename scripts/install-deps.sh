#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the programs need.
# Quiet and quick when everything is present.
set -euo pipefail

PACKAGES=(
  # compiler and build tools
  g++ cmake ninja-build ccache make pkg-config lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # a locale with a non-"." decimal point, for the locale-free number tests
  locales-all
  clang libclang-rt-14-dev
  # the format check of the C++ files
  clang-format
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-webengine-dev libqt6webenginewidgets6
  # file formats and compression
  libxlsxwriter-dev libpugixml-dev libzip-dev zlib1g-dev
  libjpeg-dev libturbojpeg0-dev
  # desktop integration, looking at windows
  xdg-utils shared-mime-info xvfb xauth x11-apps imagemagick unzip
  # remote-support screen capture and input injection (X11)
  libx11-dev libxext-dev libxfixes-dev libxdamage-dev libxtst-dev libxrandr-dev
  # the test support gateway
  python3
  # the saved password in the desktop's keyring, and a private keyring for its tests
  libsecret-1-dev gnome-keyring dbus-daemon
  # independent readers of written packets and workbooks (tests)
  libxml2-utils python3-openpyxl
  # readers of the written reports: PDF text and page size, RTF text
  poppler-utils unrtf
  # charts and the sensitivity surface
  qt6-charts-dev qt6-datavisualization-dev
  # the valuation database: SOCI with its SQLite, PostgreSQL and ODBC back ends,
  # a throwaway PostgreSQL server and the SQLite ODBC driver for the tests,
  # OpenSSL for password hashes
  libsoci-dev libsqlite3-dev libpq-dev unixodbc-dev unixodbc odbcinst libsqliteodbc
  postgresql sqlite3 libssl-dev
  # old-format Excel workbooks
  libfreexl-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
