#!/usr/bin/env bash
# Builds Qt 6.4.2's qtbase for 64-bit Windows (x86_64-w64-mingw32) from Debian 12's own
# source package qt6-base, with Debian's MinGW-w64 compilers and Debian's host Qt as the
# host tools, into WORKDIR/qt6-win (about 32 CPU-minutes; 81 MB installed). Called by
# windows.sh when no ready Qt for Windows is at hand.
#   bash scripts/windows-qt.sh WORKDIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "$1" && cd "$1" && pwd)
# Debian's source package, through a private apt configuration with a deb-src line for the
# archive the machine already uses.
source "$here/scripts/windows-source.sh"
# A build that an earlier run configured and did not finish (stopped, say, to free the
# processors) is carried on where it stopped; anything less is begun anew.
if [ -f "$work/build/build.ninja" ] && [ -n "$(ls -d "$work"/qt6-base-6.4.2*/ 2>/dev/null)" ]; then
  echo "Carrying on the build of Qt for Windows in $work/build"
else
  rm -rf "$work"/qt6-base* "$work/build" "$work/qt6-win"
  orvenna_debian_source "$work" qt6-base=6.4.2+dfsg-10
  src=$(ls -d "$work"/qt6-base-6.4.2*/ | head -n 1)
  cmake -S "$src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/packaging/windows/mingw64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DCMAKE_INSTALL_PREFIX="$work/qt6-win" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DFEATURE_pkg_config=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=ON \
    -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_direct2d1_1=OFF \
    -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_textmarkdownreader=OFF
fi
cmake --build "$work/build" --parallel "$(nproc)"
cmake --install "$work/build"
