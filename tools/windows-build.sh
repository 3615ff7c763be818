#!/usr/bin/env bash
# Cross-builds ncferry.exe, ncferry-sim.exe and the window ncferry-gui.exe (on the window
# layer's Win32 backend, no Qt) with Debian's MinGW-w64 toolchain and packs them into
# BUILD/ncferry-<version>-win64.zip: the programs (linked statically, so a bare Windows 10 runs
# them), the README and the licence texts of the runtime linked into them. Each program may
# import only DLLs of Windows itself; the build fails otherwise.
# With --tests the Qt-free test programs are built as well, to be run under Wine; with --bench
# the benchmark that bench/windows_rate.sh runs under Wine. Neither goes into the zip.
# Usage: tools/windows-build.sh [--tests] [--bench] [--build BUILD]   (BUILD: build/windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/windows"
tests=OFF
bench=OFF
while [ $# -gt 0 ]; do
  case "$1" in
    --tests) tests=ON ;;
    --bench) bench=ON ;;
    --build) build=$(mkdir -p "$2" && cd "$2" && pwd); shift ;;
    *) echo "usage: tools/windows-build.sh [--tests] [--bench] [--build BUILD]" >&2; exit 2 ;;
  esac
  shift
done
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DNCFERRY_GUI=OFF -DNCFERRY_WIN32_GUI=ON -DNCFERRY_BENCH=$bench \
  -DNCFERRY_TESTS=$tests -DNCFERRY_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
version=$(sed -n 's/^project(ncferry VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name="ncferry-$version-win64"
stage="$build/$name"
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage/licences"
programs=("$build/src/cli/ncferry.exe" "$build/src/sim/ncferry-sim.exe" "$build/src/app/ncferry-gui.exe")
cp "${programs[@]}" "$stage/"
for program in "$stage"/*.exe; do
  x86_64-w64-mingw32-strip "$program"
  # Only the system's own DLLs: anything else would be missing on a bare Windows.
  others=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' |
    grep -viE '^(kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|ws2_32|msvcrt|ole32|oleaut32|uxtheme|shlwapi|imm32|winmm|setupapi|bcrypt|version)\.dll$' || true)
  if [ -n "$others" ]; then
    echo "$(basename "$program") needs DLLs Windows does not have: $others" >&2
    exit 1
  fi
done
cp "$root/README.md" "$stage/README.md"
# What is linked in: GCC's runtime (libstdc++, libgcc: GPL with the runtime exception) and the
# MinGW-w64 C runtime and thread library.
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licences/mingw-w64.txt"
(cd "$build" && cmake -E tar cf "$name.zip" --format=zip "$name")
echo "$build/$name.zip"
