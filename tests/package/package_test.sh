#!/usr/bin/env bash
# The Debian packages as a shop installs them: lintian finds no error, the dependencies are
# computed (the tool's without Qt), and the programs unpacked into a scratch root run: the
# tool's version, and an ls against the packaged simulator over loopback UDP.
#   tests/package/package_test.sh BUILD_DIR    (where cpack -G DEB wrote the .deb files)
set -euo pipefail
build=$(cd "$1" && pwd)
tool_deb=$(ls "$build"/ncferry_*_amd64.deb)
gui_deb=$(ls "$build"/ncferry-gui_*_amd64.deb)
scratch="$build/package-test"
rm -rf "$scratch"
mkdir -p "$scratch/root" "$scratch/nc/PRG" "$scratch/locks"

fail() { echo "package test: $*" >&2; exit 1; }

# lintian refuses to run as root without this; it reads the files only.
lintian --allow-root --fail-on error "$tool_deb" "$gui_deb" || fail "lintian reports errors"

tool_depends=$(dpkg-deb -f "$tool_deb" Depends)
gui_depends=$(dpkg-deb -f "$gui_deb" Depends)
version=$(dpkg-deb -f "$tool_deb" Version)
[[ $tool_depends == *libc6* && $tool_depends == *libstdc++6* ]] || fail "tool depends: $tool_depends"
[[ $tool_depends != *qt* ]] || fail "the tool's package pulls in Qt: $tool_depends"
[[ $gui_depends == *libqt6widgets6* ]] || fail "window depends: $gui_depends"
[[ $gui_depends == *"ncferry (= $version)"* ]] || fail "the window does not depend on its tool: $gui_depends"
contents=$(dpkg-deb -c "$tool_deb")
[[ $contents == *./usr/lib/tmpfiles.d/ncferry.conf* ]] || fail "no lock folder in the tool's package"

dpkg -x "$tool_deb" "$scratch/root"
dpkg -x "$gui_deb" "$scratch/root"
for f in usr/bin/ncferry usr/bin/ncferry-sim usr/bin/ncferry-gui usr/share/man/man1/ncferry.1.gz \
         usr/share/bash-completion/completions/ncferry usr/share/applications/ncferry-gui.desktop; do
  [ -e "$scratch/root/$f" ] || fail "missing /$f"
done

export NCFERRY_LOCK_DIR="$scratch/locks" NCFERRY_LOG="$scratch/transfers.jsonl"
shown=$("$scratch/root/usr/bin/ncferry" --version)
[[ $shown == "ncferry $version"* ]] || fail "ncferry --version printed: $shown"

printf 'O0001\nG0 X1\n' > "$scratch/nc/PRG/O0001.NC"
"$scratch/root/usr/bin/ncferry-sim" --udp 127.0.0.1:0 --root "$scratch/nc" > "$scratch/sim.out" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q '^ready' "$scratch/sim.out" && break; sleep 0.05; done
port=$(sed -n 's/^udp 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$scratch/sim.out")
[ -n "$port" ] || fail "the simulator did not start: $(cat "$scratch/sim.out")"
listing=$("$scratch/root/usr/bin/ncferry" --net 127.0.0.1 --port "$port" ls /PRG)
[[ $listing == *O0001.NC* ]] || fail "ls /PRG printed: $listing"
echo "package test: ncferry $version and ncferry-gui: lintian clean, installed programs run"
