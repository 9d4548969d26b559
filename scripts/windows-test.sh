#!/usr/bin/env bash
# Tests the Windows build under Wine, as continuous integration runs it:
#   bash scripts/windows-test.sh
# Builds the program, the installer and the unit and window tests for Windows
# (scripts/windows.sh --tests), runs the tests with Wine on Qt's offscreen platform, then
# end to end on an X server of its own with a fresh Wine prefix: the installer run silently,
# the installed program started (its window and caption, a whole test by keys and by the
# mouse, the result copied and read back through the X clipboard, a help topic and its find
# bar, the about box, «Выход» with exit status 0), the uninstaller run silently, and the
# prefix's files compared before and after. ORVENNA_WINDOWS_SCREENSHOT=<file.png> saves the
# main window with the result shown.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
bash "$ORVENNA_ROOT/scripts/windows.sh" --tests
orvenna_install xvfb openbox xdotool xclip x11-apps x11-utils python3
out=$ORVENNA_ROOT/build-windows
screen="python3 $ORVENNA_ROOT/tests/windows/screen.py"

work=$(mktemp -d)
xvfb=
window_manager=
program=
cleanup() {
  [ -z "$program" ] || kill "$program" 2>/dev/null || true
  [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null || true
  [ -z "$window_manager" ] || kill "$window_manager" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
step() { echo "--- $*"; }

# until SECONDS COMMAND...: runs the command every tenth of a second until it succeeds.
until_ok() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
# shown FUNCTION / gone FUNCTION: whether the function that looks for a window finds one.
shown() { [ -n "$("$1")" ]; }
gone() { [ -z "$("$1")" ]; }

# An X server of its own, on a display number it picks free.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
until_ok 30 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$work/display")
# A window manager, as on a desktop: it frames the windows and gives them the focus.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
window_manager=$!
managed() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
until_ok 30 managed || fail "openbox did not start"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Window titles and the clipboard's text in Russian, read and matched as UTF-8.
export LC_ALL=C.UTF-8

# new_prefix FOLDER: a fresh Wine prefix, with Wine's own fonts (Debian's Wine does not
# load them from its folder) and no debugger started on a crash.
new_prefix() {
  export WINEPREFIX=$1
  wineboot --init >/dev/null 2>&1
  wineserver --wait
  cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ \
    /d 0 /f >/dev/null 2>&1
  wineserver --wait
}

# --- The unit and window tests ---------------------------------------------------------
step "Unit and window tests under Wine"
new_prefix "$work/tests-prefix"
# A persistent server with its services started, so that none of them holds CTest's
# output pipe open after a test has ended.
wineserver -p
wineboot >/dev/null 2>&1
ctest --test-dir "$out" --output-on-failure
wineserver -k
wineserver --wait || true

# --- End to end: install, a whole test, help, about box, exit, uninstall ----------------
step "Installer, program and uninstaller in a fresh prefix"
new_prefix "$work/prefix"
files() { (cd "$WINEPREFIX" && find . -path ./dosdevices -prune -o -type f ! -name '*.reg' -print | sort); }
files >"$work/before"
installed="$WINEPREFIX/drive_c/Program Files/Orvenna"
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Orvenna.lnk"

wine "$out/orvenna-1.0-setup.exe" /S || fail "the installer ended with status $?"
until_ok 60 test -f "$installed/uninstall.exe" || fail "nothing installed in $installed"
[ -f "$installed/orvenna.exe" ] && [ -f "$installed/Base.db" ] || fail "program or help missing"
[ -f "$start_menu" ] || fail "no Start menu entry"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvenna' /v DisplayName \
  >/dev/null 2>&1 || fail "no entry in the list of installed programs"

step "The installed program: window and caption"
(cd "$work" && exec wine 'C:\Program Files\Orvenna\orvenna.exe') >"$work/program.log" 2>&1 &
program=$!
title='Вельмарский тест  Тервальд'
main_window() { xdotool search --onlyvisible --name "^$title\$" | head -n 1; }
until_ok 90 shown main_window || fail "no main window titled «$title»"
main=$(main_window)
caption=$(xprop -id "$main" _NET_WM_NAME)
[[ $caption == *"\"$title\""* ]] || fail "caption: $caption"
# A fixed frame: Wine tells the window manager (_MOTIF_WM_HINTS: flags, functions, ...)
# that the window can be neither resized (function 0x2) nor maximized (0x10).
motif=$(xprop -id "$main" _MOTIF_WM_HINTS | cut -d= -f2 | tr -d ',')
read -r flags functions _ <<<"$motif"
(( (flags & 1) && (functions & 0x12) == 0 )) || fail "the main window can be resized: $motif"

key() { # key WINDOW KEY...: each key in turn, to the window with the keyboard
  local window=$1
  shift
  for k in "$@"; do
    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
    xdotool key --clearmodifiers "$k"
    sleep 0.15
  done
}
red=ff0000
# The first red pixel is the highlighted square's corner, at (10, 10) in the client area.
key "$main" Right
until_ok 30 $screen find "$main" $red || fail "Right highlights no figure"
read -r x y < <($screen find "$main" $red)
client_x=$((x - 10)) client_y=$((y - 10))

step "A whole test: four figures by keys, the last by the mouse"
key "$main" Right Right Return  # the circle
key "$main" Home Right Right space  # the rectangle
key "$main" End Return  # the zigzag
key "$main" Left Return  # the triangle
xdotool mousemove --window "$main" $((client_x + 35)) $((client_y + 35))
until_ok 30 $screen find "$main" $red || fail "the square is not highlighted under the pointer"
xdotool click 1
sleep 0.5

step "The result, copied and read back through the X clipboard"
expected=$'1. Круг\n2. Прямоугольник\n3. Зигзаг\n4. Треугольник\n5. Квадрат'
copied() {
  key "$main" ctrl+shift+c
  xclip -o -selection clipboard 2>/dev/null | tr -d '\r' | grep -q "5. Квадрат"
}
until_ok 30 copied || fail "the copied result is not the test's: $(xclip -o -selection clipboard 2>&1)"
xclip -o -selection clipboard | tr -d '\r' | grep -qF -- "$(echo "$expected" | head -n 1)" ||
  fail "the ranking is not the test's"
for line in 2 3 4; do
  xclip -o -selection clipboard | tr -d '\r' | grep -qF -- "$(echo "$expected" | sed -n ${line}p)" ||
    fail "ranking line $line missing"
done
if [ -n "${ORVENNA_WINDOWS_SCREENSHOT:-}" ]; then
  $screen framed "$main" "$ORVENNA_WINDOWS_SCREENSHOT"
fi

step "A help topic and its find bar"
key "$main" Home Return  # the topic of the figure ranked first
viewer_window() { xdotool search --onlyvisible --name '^Справка' | head -n 1; }
until_ok 30 shown viewer_window || fail "no help viewer"
viewer=$(viewer_window)
highlight=308cc6
before_find=$($screen count "$viewer" $highlight)
key "$viewer" ctrl+f
# The word is pasted: xdotool types a letter the keyboard map lacks by remapping a spare
# key, which Wine, reading the map once, takes for the first such letter each time.
printf 'круг' | xclip -selection clipboard
key "$viewer" ctrl+v Return
found() { [ "$($screen count "$viewer" $highlight)" -gt "$before_find" ]; }
until_ok 30 found || fail "the find bar marked nothing"
key "$viewer" Escape Escape

step "The about box"
# F10 opens "Тест"; Right opens "Справка" with "О тесте" active; Down, "О программе".
key "$main" F10 Right Down Return
about_window() { xdotool search --onlyvisible --name '^О программе$' | head -n 1; }
until_ok 30 shown about_window || fail "no about box"
about=$(about_window)
# Owned by the main window and a dialog to the window manager.
xprop -id "$about" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$main")" ||
  fail "the about box is not owned by the main window: $(xprop -id "$about" WM_TRANSIENT_FOR)"
xprop -id "$about" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG ||
  fail "the about box is no dialog"
key "$about" Return
until_ok 30 gone about_window || fail "the about box did not close with Enter"

step "«Выход»"
# Up in a freshly opened "Тест" makes its last item active, "Выход".
key "$main" F10 Up Return
status=0
wait "$program" || status=$?
program=
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$work/program.log")"

step "The uninstaller"
wine "$installed/uninstall.exe" /S
until_ok 60 test ! -e "$installed" || fail "the uninstaller left $(ls -R "$installed")"
[ ! -e "$start_menu" ] || fail "the Start menu entry is left"
! wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvenna' >/dev/null 2>&1 ||
  fail "the entry in the list of installed programs is left"
# The uninstaller runs from a copy in the temporary folder, which Windows removes at the
# next start: the prefix is started anew, as Windows would be.
wineboot -r >/dev/null 2>&1
wineserver --wait || true
files >"$work/after"
diff "$work/before" "$work/after" || fail "files in the prefix differ before and after"
echo "Windows build: all tests passed"
