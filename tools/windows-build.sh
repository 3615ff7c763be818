#!/usr/bin/env bash
# Cross-builds ncferry.exe and ncferry-sim.exe with Debian's MinGW-w64 toolchain and packs them
# into build/windows/ncferry-<version>-win64.zip: both programs (linked statically, so a bare
# Windows 10 runs them), the README and the licence texts of the runtime linked into them.
# With --tests the Qt-free test programs are built as well, to be run under Wine.
# Usage: tools/windows-build.sh [--tests]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/windows"
tests=OFF
[ "${1:-}" = --tests ] && tests=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DNCFERRY_GUI=OFF -DNCFERRY_BENCH=OFF -DNCFERRY_TESTS=$tests \
  -DNCFERRY_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
version=$(sed -n 's/^project(ncferry VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name="ncferry-$version-win64"
stage="$build/$name"
rm -rf "$stage" "$build/$name.zip"
mkdir -p "$stage/licences"
cp "$build/src/cli/ncferry.exe" "$build/src/sim/ncferry-sim.exe" "$stage/"
x86_64-w64-mingw32-strip "$stage/ncferry.exe" "$stage/ncferry-sim.exe"
cp "$root/README.md" "$stage/README.md"
# What is linked in: GCC's runtime (libstdc++, libgcc: GPL with the runtime exception) and the
# MinGW-w64 C runtime and thread library.
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licences/mingw-w64.txt"
(cd "$build" && cmake -E tar cf "$name.zip" --format=zip "$name")
echo "$build/$name.zip"
