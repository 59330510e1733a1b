#!/usr/bin/env bash
# Runs app/install/install-desktop.sh on a built tree for a user whose home is
# a temporary folder, and checks what it installed: the programs, the helper
# programs, the desktop entries, the icon, the file types and their default
# program.
# usage: check-desktop-install.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
unset XDG_DATA_DIRS XDG_CONFIG_DIRS
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
if ! (cd "$src" && app/install/install-desktop.sh "$build") >"$work/log" 2>&1; then
  echo "install-desktop.sh failed:"
  cat "$work/log"
  exit 1
fi
prefix=$HOME/.local
fail=0
for p in ORUKestro ORURemoteSupport kestro-xls-reader kestro-db-passwords; do
  [ -x "$prefix/bin/$p" ] || { echo "bin/$p not installed"; fail=1; }
done
for f in share/applications/orukestro.desktop share/applications/ORURemoteSupport.desktop \
  share/mime/packages/orukestro-mime.xml share/icons/hicolor/scalable/apps/orukestro.svg \
  share/mime/application/x-oru-kestro.xml share/mime/application/x-tolvar-tvx.xml; do
  [ -s "$prefix/$f" ] || { echo "$f not installed"; fail=1; }
done
grep -q '\*\.okf' "$prefix/share/mime/globs2" 2>/dev/null || { echo "the file types know no .okf"; fail=1; }
for t in application/x-oru-kestro application/x-tolvar-tvx; do
  d=$(xdg-mime query default "$t" 2>/dev/null)
  [ "$d" = orukestro.desktop ] || { echo "$t opens with '$d', not orukestro.desktop"; fail=1; }
done
exit $fail
