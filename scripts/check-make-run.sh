#!/usr/bin/env bash
# Checks that `make run` (and `make build`) build the programs only, and that
# `make test` builds everything.
# usage: check-make-run.sh SOURCE_DIR
set -uo pipefail
src=$1
fail=0
builds() { make -n -C "$src" "$1" JOBS=1 2>/dev/null | grep -E '^cmake --build '; }
for goal in run build; do
  lines=$(builds "$goal")
  [ -n "$lines" ] || { echo "make $goal builds nothing"; fail=1; }
  while read -r line; do
    targets=$(sed -n 's/.*--target \(.*\)$/\1/p' <<<"$line")
    [ -n "$targets" ] || { echo "make $goal builds every target: $line"; fail=1; continue; }
    for t in $targets; do
      case $t in
        ORUKestro | ORURemoteSupport) ;;
        *) echo "make $goal builds $t, which is not a program"; fail=1 ;;
      esac
    done
    grep -qw ORUKestro <<<"$targets" || { echo "make $goal does not build ORUKestro"; fail=1; }
  done <<<"$lines"
done
if builds test | grep -q -- '--target'; then
  echo "make test must build every target"
  fail=1
fi
exit $fail
