#!/usr/bin/env bash
# Long fuzzing runs: builds the fuzz targets and runs each for SECONDS (default 300), or until it
# has run RUNS inputs when RUNS is given, as many at a time as the machine has cores, then prints
# executions per second, total executions and coverage per target. TARGET names (listing_fuzz …)
# pick some targets; with NCFERRY_FUZZ_RESUME=1 each goes on from the corpus its last run grew.
# Usage: bench/fuzz_long.sh [SECONDS [RUNS [TARGET...]]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
runs=${2:--1}
shift $(($# < 2 ? $# : 2))
build="$root/build/fuzz"
mkdir -p "$build"
# One build at a time in the folder: runs of some targets may start side by side.
exec 9>"$build/.build-lock"
flock 9
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNCFERRY_FUZZ=ON -DNCFERRY_TESTS=OFF -DNCFERRY_BENCH=OFF -DNCFERRY_GUI=OFF \
  -DNCFERRY_SKIP_LAYERS= >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
flock -u 9
# Logs and the grown corpus stay in the build folder, to follow a long run and look at it after.
work="$build/long"
mkdir -p "$work"
targets=()
if [ $# -gt 0 ]; then
  for name in "$@"; do targets+=("$build/fuzz/$name"); done
else
  targets=("$build"/fuzz/*_fuzz)
fi
for bin in "${targets[@]}"; do
  [ -x "$bin" ] || { echo "no fuzz target $bin" >&2; exit 2; }
  name=$(basename "$bin")
  if [ "${NCFERRY_FUZZ_RESUME:-0}" = 1 ]; then
    # The last run's figures are kept beside the new ones.
    [ -f "$work/$name.log" ] && mv "$work/$name.log" "$work/$name.$(date +%s).log"
  else
    rm -rf "${work:?}/$name" "$work/$name.log" "$work/$name"-*
  fi
done

run() {
  local bin=$1 name dict
  name=$(basename "$bin")
  dict="$root/fuzz/protocol.dict"
  [ -f "$root/fuzz/$name.dict" ] && dict="$root/fuzz/$name.dict"
  mkdir -p "$work/$name"
  # A minute before an input counts as hanging: a starved run on a busy machine is not a hang.
  "$bin" -max_total_time="$seconds" -runs="$runs" -timeout=60 -rss_limit_mb=2048 -dict="$dict" \
    -print_final_stats=1 -artifact_prefix="$work/$name-" "$work/$name" "$root/fuzz/corpus/$name" \
    >"$work/$name.log" 2>&1 || echo "$name: crash, see $work/$name-*" >&2
}

running=0
for bin in "${targets[@]}"; do
  run "$bin" &
  running=$((running + 1))
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

printf '%-24s %12s %14s %8s %6s\n' target exec/s executions cov ft
for bin in "${targets[@]}"; do
  name=$(basename "$bin")
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$work/$name.log" | grep -oE '[0-9]+$' || echo 0)
  rate=$(grep -oE 'stat::average_exec_per_sec: *[0-9]+' "$work/$name.log" | grep -oE '[0-9]+$' || echo 0)
  cov=$(grep -oE 'cov: [0-9]+' "$work/$name.log" | tail -1 | grep -oE '[0-9]+' || echo 0)
  ft=$(grep -oE 'ft: [0-9]+' "$work/$name.log" | tail -1 | grep -oE '[0-9]+' || echo 0)
  printf '%-24s %12s %14s %8s %6s\n' "$name" "$rate" "$runs" "$cov" "$ft"
done
