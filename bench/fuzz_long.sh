#!/usr/bin/env bash
# Long fuzzing runs: builds the fuzz targets and runs each for SECONDS (default 300), or until it
# has run RUNS inputs when RUNS is given, as many at a time as the machine has cores, then prints
# executions per second, total executions and coverage per target.
# Usage: bench/fuzz_long.sh [SECONDS [RUNS]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
runs=${2:--1}
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNCFERRY_FUZZ=ON -DNCFERRY_TESTS=OFF -DNCFERRY_BENCH=OFF -DNCFERRY_GUI=OFF \
  -DNCFERRY_SKIP_LAYERS= >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
# Logs and the grown corpus stay in the build folder, to follow a long run and look at it after.
work="$build/long"
rm -rf "$work"
mkdir -p "$work"

run() {
  local bin=$1 name dict
  name=$(basename "$bin")
  dict="$root/fuzz/protocol.dict"
  [ -f "$root/fuzz/$name.dict" ] && dict="$root/fuzz/$name.dict"
  mkdir -p "$work/$name"
  "$bin" -max_total_time="$seconds" -runs="$runs" -timeout=10 -rss_limit_mb=2048 -dict="$dict" \
    -print_final_stats=1 -artifact_prefix="$work/$name-" "$work/$name" "$root/fuzz/corpus/$name" \
    >"$work/$name.log" 2>&1 || echo "$name: crash, see $work/$name-*" >&2
}

running=0
for bin in "$build"/fuzz/*_fuzz; do
  run "$bin" &
  running=$((running + 1))
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

printf '%-24s %12s %14s %8s %6s\n' target exec/s executions cov ft
for bin in "$build"/fuzz/*_fuzz; do
  name=$(basename "$bin")
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$work/$name.log" | grep -oE '[0-9]+$' || echo 0)
  rate=$(grep -oE 'stat::average_exec_per_sec: *[0-9]+' "$work/$name.log" | grep -oE '[0-9]+$' || echo 0)
  cov=$(grep -oE 'cov: [0-9]+' "$work/$name.log" | tail -1 | grep -oE '[0-9]+' || echo 0)
  ft=$(grep -oE 'ft: [0-9]+' "$work/$name.log" | tail -1 | grep -oE '[0-9]+' || echo 0)
  printf '%-24s %12s %14s %8s %6s\n' "$name" "$rate" "$runs" "$cov" "$ft"
done
