#!/usr/bin/env bash
# The Windows programs under Wine, against the Linux ones: ncferry.exe reads and writes the
# Linux simulator's files over UDP and over a serial line (COM5 mapped to the simulator's
# pseudo-terminal), and ncferry-sim.exe serves the Linux ncferry over UDP and on COM6 (joined
# to the Linux tool's pseudo-terminal by a null-modem cable). Every transfer is compared byte
# for byte. Everything it writes stays in the build folder.
# Usage: tests/windows/wine_test.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
work="$windows/wine-test"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
# Locks, the transfer log and settings of both programs stay here too (Wine sees / as Z:).
mkdir -p locks config state
export NCFERRY_LOCK_DIR="$work/locks" NCFERRY_LOG="$work/transfers.jsonl"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
export WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A fresh prefix once per run; wineserver goes with the run.
rm -rf "$WINEPREFIX"
wineboot --init >/dev/null 2>&1
trap 'kill $(jobs -p) 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT

failures=0
check() {  # check NAME COMMAND... : runs it, says ok or FAIL with its output
  local name=$1
  shift
  if out=$("$@" 2>&1); then
    echo "ok   $name"
  else
    echo "FAIL $name"
    printf '%s\n' "$out" | sed 's/^/     /'
    failures=$((failures + 1))
  fi
}
same() { cmp "$1" "$2"; }

# Starts a simulator in the background; its announced lines go to FILE. Waits for "ready".
start_sim() {  # start_sim FILE PROGRAM ARGS...
  local file=$1
  shift
  "$@" >"$file" 2>"$file.err" &
  for _ in $(seq 1 300); do
    grep -q '^ready' "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "simulator did not start: $*" >&2
  cat "$file.err" >&2
  return 1
}
udp_port() { sed -n 's/^udp .*:\([0-9]*\)\r\{0,1\}$/\1/p' "$1"; }

head -c 100000 /dev/urandom >PAYLOAD.BIN
printf 'O1234\r\nG0 X0 Y0\r\nM30\r\n' >SMALL.NC
tool=("wine" "$windows/src/cli/ncferry.exe")

# The Windows tool against the Linux simulator over UDP.
mkdir -p nc1/PRG
start_sim sim1.out "$linux/src/sim/ncferry-sim" --udp 127.0.0.1:0 --root "$work/nc1"
port=$(udp_port sim1.out)
net=(--net 127.0.0.1 --port "$port")
check "udp: put" "${tool[@]}" "${net[@]}" put PAYLOAD.BIN /PRG/
check "udp: the NC holds the bytes" same PAYLOAD.BIN nc1/PRG/PAYLOAD.BIN
check "udp: get" "${tool[@]}" "${net[@]}" get /PRG/PAYLOAD.BIN back-udp.bin
check "udp: got the bytes" same PAYLOAD.BIN back-udp.bin
check "udp: ls" bash -c "${tool[*]} ${net[*]} ls /PRG | grep -q PAYLOAD.BIN"
check "udp: mkdir, rm, rmdir" bash -c "${tool[*]} ${net[*]} mkdir /NEW && ${tool[*]} ${net[*]} rm /PRG/PAYLOAD.BIN && ${tool[*]} ${net[*]} rmdir /NEW && [ ! -e nc1/PRG/PAYLOAD.BIN ] && [ ! -e nc1/NEW ]"

# The Windows tool on COM5, which Wine maps to the Linux simulator's pseudo-terminal.
mkdir -p nc2/PRG
start_sim sim2.out "$linux/src/sim/ncferry-sim" --pty --root "$work/nc2"
pty=$(head -n 1 sim2.out)
ln -sf "$pty" "$WINEPREFIX/dosdevices/com5"
serial=(--serial COM5)
check "serial: put" "${tool[@]}" "${serial[@]}" put SMALL.NC /PRG/
check "serial: the NC holds the bytes" same SMALL.NC nc2/PRG/SMALL.NC
check "serial: get" "${tool[@]}" "${serial[@]}" get /PRG/SMALL.NC back-serial.nc
check "serial: got the bytes" same SMALL.NC back-serial.nc
check "serial: ls" bash -c "${tool[*]} ${serial[*]} ls /PRG | grep -q SMALL.NC"

# The Windows simulator serving the Linux tool.
mkdir -p nc3/PRG
start_sim sim3.out wine "$windows/src/sim/ncferry-sim.exe" --udp 127.0.0.1:0 --root nc3
port=$(udp_port sim3.out)
linux_tool=("$linux/src/cli/ncferry" --net 127.0.0.1 --port "$port")
check "windows sim: put" "${linux_tool[@]}" put PAYLOAD.BIN /PRG/
check "windows sim: holds the bytes" same PAYLOAD.BIN nc3/PRG/PAYLOAD.BIN
check "windows sim: get" "${linux_tool[@]}" get /PRG/PAYLOAD.BIN back-winsim.bin
check "windows sim: got the bytes" same PAYLOAD.BIN back-winsim.bin

# The Windows simulator on COM6, joined by a null-modem cable to the Linux tool's port.
mkdir -p nc4/PRG
start_sim cable.out "$linux/tests/null_modem"
ln -sf "$(sed -n 2p cable.out)" "$WINEPREFIX/dosdevices/com6"
start_sim sim4.out wine "$windows/src/sim/ncferry-sim.exe" --serial COM6 --root nc4
linux_serial=("$linux/src/cli/ncferry" --serial "$(sed -n 1p cable.out)")
check "windows sim, serial: put" "${linux_serial[@]}" put PAYLOAD.BIN /PRG/
check "windows sim, serial: holds the bytes" same PAYLOAD.BIN nc4/PRG/PAYLOAD.BIN
check "windows sim, serial: get" "${linux_serial[@]}" get /PRG/PAYLOAD.BIN back-winsim-serial.bin
check "windows sim, serial: got the bytes" same PAYLOAD.BIN back-winsim-serial.bin
check "windows sim, serial: dnc" "${linux_serial[@]}" dnc SMALL.NC

if [ "$failures" -ne 0 ]; then
  echo "$failures Wine check(s) failed"
  exit 1
fi
echo "all Wine checks passed"
