#!/usr/bin/env bash
# Checks that the README's commands are those of the Makefile, that it gives
# the keys of the hidden developer menu's "Valuation Tests..." as the program
# sets them, and that the program paths it names are where a build puts them.
# usage: check-readme.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1 build=$2
readme=$src/README.md
fail=0
commands=$(sed -n '/^## Commands/,/^## /p' "$readme")
goals=$(sed -n 's/^\.PHONY:[[:space:]]*//p' "$src/Makefile" | tr ' ' '\n' | sed '/^$/d')
[ -n "$goals" ] || { echo "the Makefile names no goals"; fail=1; }
for g in $goals; do
  grep -Eq "make $g([[:space:]]|$)" <<<"$commands" || { echo "the README's Commands do not give make $g"; fail=1; }
done
keys=$(grep '"Valuation Tests\.\.\."' "$src/app/ui/shell/KestroCommands.cpp" | sed -n 's/.*"\([^"]*\)");[[:space:]]*$/\1/p')
if [ -z "$keys" ]; then
  echo "no keys found for Valuation Tests... in app/ui/shell/KestroCommands.cpp"
  fail=1
elif ! tr '\n' ' ' <"$readme" | grep -q "\"Valuation Tests\.\.\.\", reached with $keys"; then
  echo "the README does not give $keys for the developer menu's \"Valuation Tests...\""
  fail=1
fi
for p in ORUKestro ORURemoteSupport; do
  grep -q "build/release/[a-z_/]*/$p\b" <<<"$commands" || { echo "the README does not say where $p is built"; fail=1; }
done
for path in $(grep -oE '`build/(release|asan|bench)/[A-Za-z0-9_./-]+`' "$readme" | tr -d '`' | sort -u); do
  rel=${path#build/*/}
  rel=${rel%/}
  [ -e "$build/$rel" ] || { echo "the README names $path, which a build does not make"; fail=1; }
done
exit $fail
