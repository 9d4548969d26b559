#!/usr/bin/env bash
# "man orvenna" shows the packaged manual page: the English one in the C locale and the
# Russian one with LANG=ru_RU.UTF-8, each saying what the program does, that it takes
# no options, where it looks for its help file and how it ends. The pages are read from
# the unpacked package; the Russian locale is built into <out> when the system has none,
# so nothing is installed into the system.
# Usage: check-manual.sh <unpacked package root> <out dir>
set -euo pipefail
root=$1 out=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# man orvenna <locale>: the page as "man" shows it in that locale, from the package only.
man_orvenna() {
    env -i PATH=/usr/bin:/bin LOCPATH="$out/locale" LANG="$1" MANWIDTH=200 \
        MANPATH="$root/usr/share/man" man -P cat orvenna
}
# expect <what> <page> <text>...: the page holds every text, wherever its lines break.
expect() {
    local what=$1 page
    page=$(tr -s '[:space:]' ' ' <<<"$2")
    shift 2
    for text in "$@"; do
        grep -qF -- "$text" <<<"$page" || fail "the $what page lacks \"$text\""
    done
}

rm -rf "$out/locale"
mkdir -p "$out/locale"
localedef -i ru_RU -f UTF-8 "$out/locale/ru_RU.UTF-8" ||
    { echo "FAIL: cannot build the ru_RU.UTF-8 locale (package locales)"; exit 1; }

english=$(man_orvenna C 2>&1) || { echo "$english"; echo "FAIL: man orvenna in C"; exit 1; }
expect English "$english" "ORVENNA(1)" "NAME" "orvenna - personality test built on five geometric figures" \
    "SYNOPSIS" "DESCRIPTION" "five geometric figures" \
    "OPTIONS" "takes no options and no arguments" \
    "FILES" "Base.db" "in the folder the program is in" "../share/orvenna" \
    "EXIT STATUS" "exit status 0"
[ "$(grep -c '\p{Cyrillic}' -P <<<"$english")" -eq 0 ] || fail "the English page holds Cyrillic text"

russian=$(man_orvenna ru_RU.UTF-8 2>&1) ||
    { echo "$russian"; echo "FAIL: man orvenna in ru_RU.UTF-8"; exit 1; }
expect Russian "$russian" "ORVENNA(1)" "ИМЯ" "orvenna - личностный тест на пяти геометрических фигурах" \
    "ОБЗОР" "ОПИСАНИЕ" "Вельмарский тест Тервальд" \
    "ПАРАМЕТРЫ" "не принимает ни параметров, ни аргументов" \
    "ФАЙЛЫ" "Base.db" "в папке, где лежит сама программа" "../share/orvenna" \
    "КОД ЗАВЕРШЕНИЯ" "с кодом 0"
grep -q "can't set the locale" <<<"$russian" && fail "man could not use the ru_RU.UTF-8 locale"

[ "$failures" -eq 0 ] || { echo "--- C:"; echo "$english"; echo "--- ru_RU.UTF-8:"; echo "$russian"; exit 1; }
echo "man orvenna: English in C, Russian in ru_RU.UTF-8"
grep -h -m1 "^ *orvenna - " <<<"$english"; grep -h -m1 "^ *orvenna - " <<<"$russian"
