#!/usr/bin/env bash
# Builds Orvenna for 64-bit Windows on Debian 12: the installer
# build-windows/orvenna-1.0-setup.exe and the portable build-windows/orvenna-1.0-windows.zip.
#   bash scripts/windows.sh [--tests]
# Installs what it needs from Debian (MinGW-w64, NSIS, Wine, ...), then takes Qt for Windows
# from ORVENNA_WINDOWS_QT=<prefix>, else from the ready archive ../shared/windows-qt beside
# the clone, else builds it from Debian's source (about 15 minutes on two free cores) into
# the cache ORVENNA_CACHE (/var/cache/orvenna, or ~/.cache/orvenna where that is not
# writable); then SQLite from Debian's source, the build tools for this machine, the
# program, its help file and print module, the zip and the installer. --tests builds the
# unit and window tests for Windows too.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$ORVENNA_ROOT/scripts/windows-source.sh"

tests=OFF
[ "${1:-}" = --tests ] && tests=ON

orvenna_packages_windows=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 mingw-w64-tools nsis wine wine64 dpkg-dev xz-utils ninja-build
  fonts-dejavu-extra qt6-translations-l10n)
orvenna_install "${orvenna_packages_run[@]}" "${orvenna_packages_windows[@]}"
[ "$tests" = OFF ] || orvenna_install googletest

if [ -z "${ORVENNA_CACHE:-}" ]; then
  ORVENNA_CACHE=/var/cache/orvenna
  mkdir -p "$ORVENNA_CACHE" 2>/dev/null && [ -w "$ORVENNA_CACHE" ] ||
    ORVENNA_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/orvenna
fi
mkdir -p "$ORVENNA_CACHE"
toolchain=$ORVENNA_ROOT/packaging/windows/mingw64.cmake

# --- Qt for Windows ----------------------------------------------------------------------
# Whether the Qt for Windows at $1 has its libraries whole: each one's tables readable.
qt_whole() {
  local dll
  for dll in Qt6Core Qt6Gui Qt6Widgets Qt6PrintSupport Qt6Test; do
    x86_64-w64-mingw32-objdump -p "$1/bin/$dll.dll" >/dev/null 2>&1 || {
      echo "Qt for Windows in $1: $dll.dll is damaged" >&2
      return 1
    }
  done
}
# One run at a time chooses, unpacks or builds Qt: another waits for it here.
exec 8>"$ORVENNA_CACHE/windows-qt.lock"
flock 8
ready=$(cd "$ORVENNA_ROOT/.." && pwd)/shared/windows-qt/qt-6.4.2-mingw64.tar.xz
built=$ORVENNA_CACHE/windows-qt-source/qt6-win
qt=
if [ -n "${ORVENNA_WINDOWS_QT:-}" ]; then
  qt=$ORVENNA_WINDOWS_QT
elif [ -f "$built/lib/cmake/Qt6/Qt6Config.cmake" ] && qt_whole "$built"; then
  # Built from source by an earlier run.
  qt=$built
elif [ -f "$ready" ]; then
  unpacked=$ORVENNA_CACHE/windows-qt/qt6-win
  stamp=$ORVENNA_CACHE/windows-qt/unpacked-from
  if [ ! -f "$unpacked/lib/cmake/Qt6/Qt6Config.cmake" ] ||
    [ "$(cat "$stamp" 2>/dev/null)" != "$(stat -c '%s %Y' "$ready")" ]; then
    echo "Unpacking Qt for Windows from $ready"
    rm -rf "$unpacked" && mkdir -p "$ORVENNA_CACHE/windows-qt"
    tar -C "$ORVENNA_CACHE/windows-qt" -xJf "$ready"
    stat -c '%s %Y' "$ready" >"$stamp"
  fi
  if qt_whole "$unpacked"; then
    qt=$unpacked
  else
    echo "The ready Qt for Windows is not usable: building it from Debian's source instead"
  fi
fi
if [ -z "$qt" ]; then
  qt=$built
  echo "Building Qt for Windows from Debian's source (about 15 minutes on two free cores)"
  bash "$ORVENNA_ROOT/scripts/windows-qt.sh" "$ORVENNA_CACHE/windows-qt-source"
fi
[ -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ] && qt_whole "$qt" || {
  echo "No usable Qt for Windows in $qt" >&2
  exit 1
}
exec 8>&-

# --- SQLite for Windows, with full-text search ------------------------------------------
sqlite=$ORVENNA_CACHE/sqlite-windows
if [ ! -f "$sqlite/build/.libs/libsqlite3-0.dll" ]; then
  echo "Building SQLite for Windows from Debian's source"
  rm -rf "$sqlite" && mkdir -p "$sqlite/build"
  orvenna_debian_source "$sqlite" sqlite3
  source_dir=$(ls -d "$sqlite"/sqlite3-*/ | head -n 1)
  (cd "$sqlite/build" &&
    "$source_dir/configure" -q --host=x86_64-w64-mingw32 --build=x86_64-linux-gnu \
      --enable-shared --disable-static --disable-tcl --enable-fts5 \
      CC=x86_64-w64-mingw32-gcc-posix BUILD_CC=gcc config_TARGET_EXEEXT=.exe CFLAGS=-O2 &&
    make -s CROSS_BUILDING=yes BEXE= libsqlite3.la -j"$(nproc)")
fi

# --- The build tools for this machine, then the program for Windows ----------------------
out=$ORVENNA_ROOT/build-windows
orvenna_build "$out/host" -DORVENNA_TESTS=OFF --target orvenna_make_help --target orvenna_icon
# A build folder configured with another Qt is configured anew: CMake keeps the Qt it found.
if [ -f "$out/CMakeCache.txt" ] &&
  [ "$(sed -n 's/^CMAKE_PREFIX_PATH:[A-Z]*=//p' "$out/CMakeCache.txt")" != "$qt" ]; then
  rm -rf "$out/CMakeCache.txt" "$out/CMakeFiles"
fi
cmake -S "$ORVENNA_ROOT" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$qt" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DSQLite3_INCLUDE_DIR="$sqlite/build" -DSQLite3_LIBRARY="$sqlite/build/.libs/libsqlite3.dll.a" \
  -DORVENNA_SQLITE_DLL="$sqlite/build/.libs/libsqlite3-0.dll" \
  -DORVENNA_HOST_TOOLS="$out/host" -DORVENNA_TESTS=$tests \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine >/dev/null
cmake --build "$out" --parallel "$(nproc)" --target orvenna_windows_installer
[ "$tests" = OFF ] || cmake --build "$out" --parallel "$(nproc)" --target figures_test window_test
echo "$out/orvenna-1.0-setup.exe"
echo "$out/orvenna-1.0-windows.zip"
