#!/usr/bin/env bash
# Installs what building, running and testing Orvenna need on Debian 12 or 13, if missing.
# Sourced by run.sh and test.sh; quick when everything is already there.
set -euo pipefail

# The release whose package names to use: this machine's, unless the caller names one
# (scripts/debian13.sh does, to make a Debian 13 root from a Debian 12 machine).
if [ -z "${ORVENNA_DEBIAN_RELEASE:-}" ]; then
  ORVENNA_DEBIAN_RELEASE=$(. /etc/os-release && echo "${VERSION_ID:-12}")
fi
if [ "${ORVENNA_DEBIAN_RELEASE%%.*}" -ge 13 ] 2>/dev/null; then
  # clang 19's runtime libraries; gsettings, which the screen reader tests use, no
  # longer comes with the other packages.
  orvenna_packages_release=(libclang-rt-19-dev libglib2.0-bin)
else
  orvenna_packages_release=(libclang-rt-14-dev libglib2.0-bin)
fi

orvenna_packages_run=(build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools
  libgl-dev libsqlite3-dev libxcb1-dev fonts-dejavu-core fonts-dejavu-extra
  qt6-translations-l10n)
orvenna_packages_test=(googletest libgtest-dev libbenchmark-dev xvfb xdotool x11-utils
  libx11-dev clang "${orvenna_packages_release[@]}" desktop-file-utils appstream dpkg-dev file
  lintian devscripts man-db locales python3-debian
  dbus-daemon at-spi2-core python3-pyatspi openbox qt6-gtk-platformtheme
  weston qt6-wayland xwayland sway
  orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  poppler-utils xclip e2fsprogs fonts-noto-core fonts-liberation2)
# What bench/run.sh needs besides those.
orvenna_packages_bench=(valgrind libxdamage-dev libxtst-dev)

orvenna_install() {
  local missing=()
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

orvenna_build() { # orvenna_build <build dir> [cmake options...] [--target <target>...]
  local dir=$1
  shift
  local options=() targets=()
  while [ $# -gt 0 ]; do
    if [ "$1" = --target ]; then
      targets+=(--target "$2")
      shift 2
    else
      options+=("$1")
      shift
    fi
  done
  cmake -S "$ORVENNA_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
}

ORVENNA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ORVENNA_ROOT
