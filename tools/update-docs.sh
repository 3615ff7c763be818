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
echo "docs/main-window.png, docs/preview.png and docs/pocket.svg made anew"
