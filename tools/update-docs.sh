#!/usr/bin/env bash
# Remakes the pictures under docs/: the main window and the toolpath preview as the window tests
# draw them (into the build folder), and the SVG plot of docs/POCKET.NC made by the tool.
# Usage: tools/update-docs.sh   (after ./test, which builds build/test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"
cmake --build "$build" --target app_tests ncferry >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/app_tests" --gtest_filter='MainWindowPicture.*:PreviewPicture.*' >/dev/null
cp "$build/docs/main-window.png" "$build/docs/preview.png" "$root/docs/"
"$build/src/cli/ncferry" -q plot --view iso --size 720x480 -o "$root/docs/pocket.svg" "$root/docs/POCKET.NC"
# The Windows window as tests/windows/window_test.sh shows it under Wine (build/windows, after
# ./test), when that run has left its picture; netpbm turns it into a PNG.
shot="$root/build/windows/window-test/shots/program-udp.bmp"
if [ -f "$shot" ]; then
  command -v bmptopnm >/dev/null || { echo "bmptopnm missing: apt-get install netpbm" >&2; exit 1; }
  bmptopnm "$shot" 2>/dev/null | pnmtopng >"$root/docs/main-window-windows.png"
  echo "docs/main-window-windows.png made anew from $shot"
fi
echo "docs/main-window.png, docs/preview.png and docs/pocket.svg made anew"
