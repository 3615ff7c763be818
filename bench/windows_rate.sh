#!/usr/bin/env bash
# The Windows tool's get and put rate under Wine beside the Linux tool's, both against the Linux
# simulator over UDP on loopback: SIZE bytes (default 4 MiB) each way, the best of ROUNDS
# (default 3). Then the Windows window's DNC run under Wine: a part program of MIB MiB
# (default 50) streamed by the window on the Win32 backend beside `ncferry.exe dnc`, ROUNDS
# rounds each, against a Linux simulator that takes every block at once, with the window's
# memory (bench/window_dnc_win32.cpp). Builds the Linux programs in build/bench and the Windows
# ones in build/windows, whose Wine prefix it uses, on an Xvfb display of its own.
# Usage: bench/windows_rate.sh [SIZE [ROUNDS [MIB]]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size=${1:-4194304}
rounds=${2:-3}
mib=${3:-50}
cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNCFERRY_BENCH=ON \
  -DNCFERRY_TESTS=OFF -DNCFERRY_GUI=ON >/dev/null
cmake --build "$root/build/bench" --target ncferry ncferry-sim >/dev/null
"$root/tools/windows-build.sh" --bench >/dev/null

work="$root/build/windows/rate"
rm -rf "$work"
mkdir -p "$work/nc/PRG" "$work/locks"
cd "$work"
export WINEPREFIX="$root/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export NCFERRY_LOCK_DIR="$work/locks" NCFERRY_LOG="$work/transfers.jsonl"
. "$root/tests/windows/wine_window.sh"

sims=()
cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  wine_window_stop
}
trap cleanup EXIT
wine_window_display "$work"
wine_window_prefix

# start_sim OUT ARGS...: a simulator on a free loopback port, what it says of itself in OUT.
start_sim() {
  local out=$1
  shift
  "$root/build/bench/src/sim/ncferry-sim" --udp 127.0.0.1:0 "$@" >"$out" &
  sims+=($!)
  for _ in $(seq 1 100); do grep -q '^ready' "$out" && break; sleep 0.1; done
  grep -q '^ready' "$out" || { echo "ncferry-sim did not get ready" >&2; exit 1; }
}
head -c "$size" /dev/urandom >PAYLOAD.BIN
start_sim sim.out --root "$work/nc"
port=$(sed -n 's/^udp .*:\([0-9]*\)$/\1/p' sim.out)
# Wine's own start costs a second or more per program run: timed as a user meets it, and once
# alone (--version) so that the rate of the transfer itself shows too. The server is kept
# running between the runs, as it is while a user works.
wineserver -p 60
wine "$root/build/windows/src/cli/ncferry.exe" --version >/dev/null 2>&1 || true

best() {  # best COMMAND...: the shortest of the rounds, in seconds
  local fastest=
  for _ in $(seq 1 "$rounds"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    fastest=$(echo "$start $end $fastest" | awk '{t=$2-$1; if ($3=="" || t<$3) print t; else print $3}')
  done
  echo "$fastest"
}
net=(--net 127.0.0.1 --port "$port")
start=$(best wine "$root/build/windows/src/cli/ncferry.exe" --version)
printf '%s bytes each way, best of %s; Wine start-up alone: %.2f s\n' "$size" "$rounds" "$start"
printf '%-8s %-5s %10s %10s %22s\n' tool way seconds "KiB/s" "KiB/s less start-up"
for tool in linux windows; do
  if [ $tool = linux ]; then cmd=("$root/build/bench/src/cli/ncferry"); else
    cmd=(wine "$root/build/windows/src/cli/ncferry.exe"); fi
  put=$(best "${cmd[@]}" "${net[@]}" put PAYLOAD.BIN /PRG/)
  get=$(best "${cmd[@]}" "${net[@]}" get /PRG/PAYLOAD.BIN back.bin)
  cmp PAYLOAD.BIN back.bin
  for way in put get; do
    t=${!way}
    less=$t
    [ $tool = windows ] && less=$(echo "$t $start" | awk '{print ($1 > $2) ? $1 - $2 : $1}')
    printf '%-8s %-5s %10.2f %10.0f %22.0f\n' "$tool" "$way" "$t" \
      "$(echo "$size $t" | awk '{print $1/1024/$2}')" "$(echo "$size $less" | awk '{print $1/1024/$2}')"
  done
done

# The window's DNC run beside the tool's, against a simulator without a trace: a line written
# per block would cost it more than the block.
echo
start_sim dnc-sim.out --trace ""
dnc_port=$(sed -n 's/^udp .*:\([0-9]*\)$/\1/p' dnc-sim.out)
tool=$(winepath -w "$root/build/windows/src/cli/ncferry.exe")
if ! wine "$root/build/windows/bench/window_dnc_win32.exe" "$dnc_port" "$tool" "$mib" "$rounds" \
  2>window-dnc.err; then
  cat window-dnc.err >&2
  exit 1
fi
