#!/usr/bin/env bash
# Runs every fuzz target of a build for SECONDS each (600 when not given), one
# after another on one core, from its seeds, then prints each target's
# executions a second against the 1,000 it should reach. Fails when a target
# finds a failing input.
# usage: run-fuzzers.sh BUILD_DIR [SECONDS]
set -uo pipefail
build=$1 seconds=${2:-600}
list=$build/fuzz-targets.txt
[ -s "$list" ] || { echo "no fuzz targets in $build (clang with libFuzzer missing?)"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
export FUZZ_RUNS=-1
failed=() table=()
while read -r name seeds max_len input_seconds; do
  echo "== $name, $seconds s"
  out=$("$here/run_fuzzer.sh" "$build/fuzz/$name" "$seeds" "$seconds" "$max_len" "$input_seconds")
  rc=$?
  echo "$out"
  rate=$(sed -n 's/^stat::average_exec_per_sec:[[:space:]]*//p' <<<"$out")
  [ "$rc" -ne 0 ] && failed+=("$name")
  table+=("$(printf '%-20s %8s exec/s  %s' "$name" "${rate:-?}" "$([ "${rate:-0}" -ge 1000 ] && echo met || echo 'not met')")")
done <"$list"
echo
echo "target               speed (at least 1,000 exec/s)"
printf '%s\n' "${table[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failing inputs found by: ${failed[*]}"
  exit 1
fi
