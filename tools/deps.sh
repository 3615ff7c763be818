#!/usr/bin/env bash
# Installs, from Debian's packages, whatever of the build's needs is missing. Sourced by ./run
# and ./test.
ncferry_packages=(
  g++ cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev fonts-wqy-zenhei
  clang libclang-rt-14-dev
  procps
  dpkg-dev lintian
  nlohmann-json3-dev  # the tool's and the log's JSON, and the tests'
  mingw-w64 wine64 wine
  xvfb  # the window tests under Wine get an X display of their own
)

ncferry_install_deps() {
  local missing=()
  local p
  for p in "${ncferry_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}
