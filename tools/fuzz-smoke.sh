#!/usr/bin/env bash
# Replays every stored crash input of each fuzz target, then fuzzes each briefly from its seed
# corpus. Usage: tools/fuzz-smoke.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$1
seconds=${2:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for bin in "$build"/fuzz/*_fuzz; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  crashes=("$root/fuzz/crashes/$name"/*)
  if [ -e "${crashes[0]}" ]; then
    echo "== $name: replaying ${#crashes[@]} stored crash inputs"
    "$bin" -runs=1 "${crashes[@]}" >"$work/$name.replay" 2>&1 || { cat "$work/$name.replay"; status=1; }
  fi
  mkdir -p "$work/$name"
  dict=()
  [ -f "$root/fuzz/$name.dict" ] && dict=(-dict="$root/fuzz/$name.dict")
  [ -f "$root/fuzz/$name.dict" ] || dict=(-dict="$root/fuzz/protocol.dict")
  echo "== $name: fuzzing for ${seconds}s"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 "${dict[@]}" \
       -artifact_prefix="$work/$name-" "$work/$name" "$root/fuzz/corpus/$name" \
       >"$work/$name.log" 2>&1; then
    tail -40 "$work/$name.log"
    echo "!! $name found a crash; the input is kept in fuzz/crashes/$name/"
    mkdir -p "$root/fuzz/crashes/$name"
    cp "$work/$name"-* "$root/fuzz/crashes/$name/" 2>/dev/null || true
    status=1
  else
    grep -E '^(#[0-9]+ +DONE|Done)' "$work/$name.log" | tail -1 || true
  fi
done
exit $status
