#!/usr/bin/env bash
# Checks that `make bench` fails when a benchmark fails: its recipe runs the
# benchmarks through run-benches.sh without hiding the status, and that
# script fails on a benchmark that fails or crashes and passes when all pass.
# usage: check-make-bench.sh SOURCE_DIR
set -uo pipefail
src=$1
fail=0
recipe=$(make -n -C "$src" bench JOBS=1 2>/dev/null | grep 'run-benches\.sh')
if [ -z "$recipe" ]; then
  echo "make bench does not run the benchmarks through scripts/run-benches.sh"
  fail=1
elif grep -Eq '(;|\|\|)[[:space:]]*(true|:)([[:space:]]|$)' <<<"$recipe"; then
  echo "make bench hides the benchmarks' status: $recipe"
  fail=1
fi
if grep -Eq '^[[:space:]]*-' <(sed -n '/^bench:/,/^$/p' "$src/Makefile" | tail -n +2); then
  echo "make bench ignores a failing command (a recipe line starts with -)"
  fail=1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/pass" "$work/exit" "$work/crash"
for d in pass exit crash; do
  printf '#!/bin/sh\necho ran > "$0.ran"\n' >"$work/$d/bench_a"
done
printf '#!/bin/sh\nexit 3\n' >"$work/exit/bench_b"
printf '#!/bin/sh\nkill -SEGV $$\n' >"$work/crash/bench_b"
printf '#!/bin/sh\necho ran > "$0.ran"\n' >"$work/exit/bench_c"
chmod +x "$work"/*/bench_*
"$src/scripts/run-benches.sh" "$work/pass" >/dev/null 2>&1 || { echo "run-benches.sh fails when every benchmark passes"; fail=1; }
for d in exit crash; do
  if "$src/scripts/run-benches.sh" "$work/$d" >/dev/null 2>&1; then
    echo "run-benches.sh passes when a benchmark fails ($d)"
    fail=1
  fi
done
[ -e "$work/exit/bench_c.ran" ] || { echo "run-benches.sh stops at the first failing benchmark"; fail=1; }
exit $fail
