#!/usr/bin/env bash
# Runs one fuzzer briefly from its seed corpus, without touching the seeds.
# usage: run_fuzzer.sh FUZZER SEED_DIR SECONDS [MAX_LEN [INPUT_SECONDS]]
# An input that runs longer than INPUT_SECONDS (10 when not given) is reported as a hang.
# FUZZ_RUNS caps the executions (2,000,000 when not set; -1: no cap).
set -uo pipefail
fuzzer=$1 seeds=$2 seconds=$3 max_len=${4:-4096} input_seconds=${5:-10}
work=$(mktemp -d)
# What a fuzzer writes to the temporary folder goes with the run.
export TMPDIR="$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$fuzzer" -max_total_time="$seconds" -runs="${FUZZ_RUNS:-2000000}" -max_len="$max_len" -timeout="$input_seconds" -rss_limit_mb=1024 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$seeds" 2>&1 | tail -n 25
rc=${PIPESTATUS[0]}
if [ "$rc" -ne 0 ]; then
  for a in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -e "$a" ] && { echo "input that failed ($a):"; od -c "$a" | head -n 40; }
  done
fi
exit "$rc"
