#!/usr/bin/env bash
# The window layer's Win32 backend under Wine, on an X display of its own: the layer's
# contract and the backend's own tests, with real windows, common controls and the system's
# modal loops. A fresh Wine prefix in the build folder maps SimSun and the dialogs' faces to
# WenQuanYi Zen Hei, so that the Chinese texts show; the tests' screenshots stay in the build
# folder (window-test/shots). With a Linux build the window program itself runs against the
# Linux simulator, over UDP and over a COM port mapped to the simulator's pseudo-terminal.
# Usage: tests/windows/window_test.sh WINDOWS_BUILD [LINUX_BUILD [GTEST_ARGS...]]
set -euo pipefail
windows=$(cd "$1" && pwd)
linux=
[ -n "${2:-}" ] && linux=$(cd "$2" && pwd)
work="$windows/window-test"
rm -rf "$work"
mkdir -p "$work/shots"
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
. "$(dirname "$0")/wine_window.sh"
cd "$work"
export NCFERRY_SHOTS="$work/shots"
# Locks, the transfer log and settings of the programs stay here too (Wine sees / as Z:).
mkdir -p "$work/locks" "$work/config" "$work/state"
export NCFERRY_LOCK_DIR="$work/locks" NCFERRY_LOG="$work/transfers.jsonl"
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"

sim=
host=
cleanup() {
  [ -n "$host" ] && kill "$host" 2>/dev/null
  [ -n "$sim" ] && kill "$sim" 2>/dev/null
  wineserver -k 2>/dev/null || true
  wine_window_stop
}
trap cleanup EXIT
wine_window_display "$work"
wine_window_prefix
# One server for the run, its own output in the work folder.
wineserver -p >"$work/wineserver.log" 2>&1

if [ -n "$linux" ]; then
  # The simulated NC, on a free loopback port and a pseudo-terminal, with a small tree.
  mkdir -p nc/PRG nc/JOBS
  printf 'O1234\r\nG0 X0 Y0\r\nM30\r\n' >nc/A.NC
  "$linux/src/sim/ncferry-sim" --udp 127.0.0.1:0 --pty --root "$work/nc" --trace "$work/trace" \
    >sim.out 2>sim.err &
  sim=$!
  for _ in $(seq 1 100); do
    grep -qx ready sim.out 2>/dev/null && break
    sleep 0.1
  done
  grep -qx ready sim.out || { echo "ncferry-sim did not get ready" >&2; cat sim.err >&2; exit 1; }
  # COM5: Wine keeps the first ports for the machine's own serial devices.
  ln -sf "$(head -n 1 sim.out)" "$WINEPREFIX/dosdevices/com5"
  export NCFERRY_SIM_COM=COM5
  export NCFERRY_SIM_UDP_PORT=$(sed -n 's/^udp 127\.0\.0\.1:\([0-9]*\)$/\1/p' sim.out)
  export NCFERRY_SIM_ROOT="$work/nc" NCFERRY_SIM_TRACE="$work/trace"
  # The window's own tests ask this host for simulators and pseudo-terminals of their own,
  # with a token no one else on the machine knows.
  NCFERRY_WINE_HOST_TOKEN=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  export NCFERRY_WINE_HOST_TOKEN
  TMPDIR="$work" "$linux/tests/wine_host" "$WINEPREFIX/dosdevices" "$linux/src/sim/ncferry-sim" \
    >host.out 2>host.err &
  host=$!
  for _ in $(seq 1 100); do
    grep -q '^port ' host.out 2>/dev/null && break
    sleep 0.1
  done
  grep -q '^port ' host.out || { echo "wine_host did not start" >&2; cat host.err >&2; exit 1; }
  export NCFERRY_WINE_HOST=$(sed -n 's/^port //p' host.out)
fi

status=0
programs=("$windows"/tests/ui_win32_tests.exe)
[ -n "$linux" ] && programs+=("$windows"/tests/app_win32_tests.exe)
for program in "${programs[@]}"; do
  echo "== $(basename "$program") (display $DISPLAY)"
  wine "$program" --gtest_brief=1 "${@:3}" || status=1
done
exit $status
