#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page: the source and the installed copy render without a single
# groff warning (and through man(1) when it is installed), the installed copy
# carries the engine's version, and it documents every option that
# `corvane --help` lists.
# Usage: check_manual.sh SOURCE_PAGE BUILT_PAGE CORVANE_BINARY
set -u
source "${0%/*}/common.sh"
need_tools groff
source_page=$1 built_page=$2 engine=$3

for page in "$source_page" "$built_page"; do
    groff -ww -man -Tutf8 "$page" >/dev/null 2>"$scratch/groff.err" || fail "groff failed on $page"
    [ -s "$scratch/groff.err" ] && fail "groff warns about $page: $(cat "$scratch/groff.err")"
done
if command -v man >/dev/null 2>&1; then
    # man -l reads the file itself (the way `man ./corvane.6` does) through the
    # whole preprocessor chain; --warnings makes groff report everything.
    MANWIDTH=80 man --warnings -l "$built_page" >"$scratch/man.out" 2>"$scratch/man.err" || fail "man -l failed"
    [ -s "$scratch/man.err" ] && fail "man -l warns: $(cat "$scratch/man.err")"
    grep -q "^NAME" "$scratch/man.out" || fail "man -l rendered no NAME section"
fi

"$engine" --version >"$scratch/version.txt" || fail "corvane --version ended with status $?"
version=$(sed -n '1s/^Corvane //p' "$scratch/version.txt")
[ -n "$version" ] || fail "corvane --version printed no version"
grep -q "^\.TH CORVANE 6 [^ ]* \"Corvane $version\"" "$built_page" ||
    fail "the installed page's .TH line does not name version $version: $(grep '^\.TH' "$built_page")"

groff -man -Tascii -P-cbou "$built_page" 2>/dev/null >"$scratch/page.txt"
# The OPTIONS section: from its heading to the next one.
sed -n '/^OPTIONS/,/^[A-Z]/p' "$scratch/page.txt" | sed '$d' | tr -s ' \t' '\n\n' >"$scratch/option-words"
[ -s "$scratch/option-words" ] || fail "no OPTIONS section"
"$engine" --help >"$scratch/help.txt" || fail "corvane --help ended with status $?"
options=$(sed -n 's/^  \([^ ]\+\).*/\1/p' "$scratch/help.txt")
[ -n "$options" ] || fail "corvane --help lists no options"
for option in $options; do
    grep -qxF -e "$option" -e "$option," "$scratch/option-words" ||
        fail "option $option of --help is not in the manual page's OPTIONS section"
done
passed
