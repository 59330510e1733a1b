#!/usr/bin/env bash
# Checks that `make run` (and `make build`) build the programs and the helper
# programs installed beside them only, that every program the install step
# installs is among them, and that `make test` builds everything.
# usage: check-make-run.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1 build=$2
fail=0
builds() { make -n -C "$src" "$1" JOBS=1 2>/dev/null | grep -E '^cmake --build '; }
# The programs `cmake --install` copies, by target name.
installed=$(find "$build" -name cmake_install.cmake -exec grep -hE 'TYPE (EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY)' {} + |
  sed -n 's/.* FILES "\([^"]*\)".*/\1/p' | xargs -rn1 basename | sort -u)
[ -n "$installed" ] || { echo "no installed programs found under $build"; fail=1; }
for goal in run build; do
  lines=$(builds "$goal")
  [ -n "$lines" ] || { echo "make $goal builds nothing"; fail=1; }
  while read -r line; do
    targets=$(sed -n 's/.*--target \(.*\)$/\1/p' <<<"$line")
    [ -n "$targets" ] || { echo "make $goal builds every target: $line"; fail=1; continue; }
    for t in $targets; do
      grep -qxF "$t" <<<"$installed" || { echo "make $goal builds $t, which is not installed"; fail=1; }
    done
    for t in $installed; do
      grep -qw -- "$t" <<<"$targets" || { echo "make $goal does not build $t, which the install step installs"; fail=1; }
    done
  done <<<"$lines"
done
if builds test | grep -q -- '--target'; then
  echo "make test must build every target"
  fail=1
fi
exit $fail
