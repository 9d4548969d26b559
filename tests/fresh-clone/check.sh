#!/usr/bin/env bash
# What a newcomer meets first, from a fresh clone of the repository on a machine where the
# libraries only the tests use cannot be found (hidden in a mount namespace of its own):
#   1. the README's first command, `bash scripts/run.sh`, builds the program and its help
#      file, nothing else, and shows the main window on an Xvfb server of its own;
#   2. the README's "Installing" steps (a Release build without the tests, then
#      `cpack -G DEB`) write the Debian package with the program and its help file.
# Run by .ci/run after the tests; needs Xvfb and xdotool, which the tests install.
#
#   bash tests/fresh-clone/check.sh [repository]      by default the clone it lies in
set -euo pipefail

repository=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
if [ "${ORVENNA_TEST_LIBRARIES_HIDDEN:-}" != 1 ]; then
  exec env ORVENNA_TEST_LIBRARIES_HIDDEN=1 unshare --mount --propagation private \
    bash "$0" "$repository"
fi

say() { echo "== fresh clone: $*"; }
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# GoogleTest's, GoogleMock's and Google Benchmark's headers, CMake packages and sources.
multiarch=$(gcc -print-multiarch)
for hidden in /usr/include/gtest /usr/include/gmock /usr/include/benchmark \
  "/usr/lib/$multiarch/cmake/GTest" "/usr/lib/$multiarch/cmake/benchmark" \
  /usr/src/googletest /usr/src/gtest /usr/src/gmock; do
  if [ -d "$hidden" ]; then
    mount -t tmpfs -o ro,size=4k orvenna-hidden "$hidden"
  fi
done

work=$(mktemp -d)
server=
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start=$(date +%s)
git clone --quiet "$repository" "$work/clone"
cd "$work/clone"

# The hiding holds: a build with the tests cannot even be configured.
if cmake -S . -B "$work/with-tests" -DORVENNA_TESTS=ON >"$work/with-tests.log" 2>&1; then
  fail "the test-only libraries are still found; the check would prove nothing"
fi
grep -q 'Could NOT find GTest' "$work/with-tests.log" ||
  fail "a build with the tests failed for another reason: $(tail -5 "$work/with-tests.log")"

# 1. The README's first command, up to the main window.
say "bash scripts/run.sh"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
server=$!
exec 3>&-
until [ -s "$work/display" ]; do
  kill -0 "$server" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
export DISPLAY=:$(cat "$work/display")
bash scripts/run.sh >"$work/run.log" 2>&1 &
program=$! # run.sh becomes the program once it is built
until xdotool search --onlyvisible --name '^Вельмарский тест  Тервальд$' >/dev/null 2>&1; do
  if ! kill -0 "$program" 2>/dev/null; then
    program=
    tail -30 "$work/run.log" >&2
    fail "scripts/run.sh ended without showing the main window"
  fi
  sleep 0.5
done
say "main window shown $(($(date +%s) - start)) s after the clone began"
[ "$(readlink "/proc/$program/exe")" = "$work/clone/build/bin/orvenna" ] ||
  fail "the window is not the built program's"
built=$(cd build/bin && ls | sort | tr '\n' ' ')
[ "$built" = "Base.db orvenna orvenna_print.so " ] || fail "scripts/run.sh built more than the program: $built"
kill "$program"
wait "$program" 2>/dev/null || true
program=

# 2. The README's installing steps.
say "Release build without the tests, cpack -G DEB"
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DORVENNA_TESTS=OFF >/dev/null
cmake --build build-release --parallel "$(nproc)" >"$work/release.log" 2>&1 ||
  { tail -30 "$work/release.log" >&2; fail "the Release build failed"; }
(cd build-release && cpack -G DEB >"$work/cpack.log" 2>&1) ||
  { tail -30 "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
package=$(ls build-release/orvenna_*_*.deb)
contents=$(dpkg-deb --contents "$package")
for file in ./usr/bin/orvenna ./usr/share/orvenna/Base.db ./usr/lib/orvenna/plugins/orvenna_print.so \
  ./usr/share/applications/orvenna.desktop; do
  grep -q " $file\$" <<<"$contents" || fail "$package lacks $file"
done
say "$package written, $(($(date +%s) - start)) s after the clone began"
