#!/usr/bin/env bash
# Runs every benchmark program of a folder (bench_*), each to its end, and
# fails when one of them fails, naming it. bench_headline runs last: its table
# of the targets, met or not met, ends the output.
# usage: run-benches.sh FOLDER
set -uo pipefail
folder=$1
failed=()
ran=0
for b in $(ls "$folder"/bench_* 2>/dev/null | grep -v '/bench_headline$') "$folder/bench_headline"; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  ran=$((ran + 1))
  "$b"
  rc=$?
  [ "$rc" -eq 0 ] || failed+=("${b##*/} (exit $rc)")
done
if [ "$ran" -eq 0 ]; then
  echo "no benchmarks in $folder" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "benchmarks that failed: ${failed[*]}" >&2
  exit 1
fi
