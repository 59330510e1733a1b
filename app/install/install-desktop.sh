#!/bin/sh
# Installs ORU Kestro for the current user from a build folder and makes it
# the program that opens .okf and .tvx files.
#   app/install/install-desktop.sh [build folder, default build/release]
set -eu
build=${1:-build/release}
prefix=${XDG_DATA_HOME:-$HOME/.local/share}
prefix=${prefix%/share}
cmake --install "$build" --prefix "$prefix"
update-mime-database "$prefix/share/mime"
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$prefix/share/applications" || true
fi
xdg-mime default orukestro.desktop application/x-oru-kestro
xdg-mime default orukestro.desktop application/x-tolvar-tvx
