#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `make install DESTDIR=...` as the Makefile runs it (cmake --install with the
# default prefix) into a scratch directory: every file that install_manifest.txt
# lists is there and nothing else is, the expected files are among them, the
# installed engine runs, and the uninstall script removes them all again.
# The build tree's own install_manifest.txt (from a real install) is restored.
# Usage: check_install.sh BUILD_DIR UNINSTALL_SCRIPT CMAKE
set -u
source "${0%/*}/common.sh"
build=$1 uninstall_script=$2 cmake=$3
prefix=/usr/local
stage=$scratch/stage
manifest=$build/install_manifest.txt

if [ -e "$manifest" ]; then
    cp -p "$manifest" "$scratch/saved_manifest" || fail "cannot save $manifest"
fi
restore_manifest() {
    if [ -e "$scratch/saved_manifest" ]; then cp -p "$scratch/saved_manifest" "$manifest"; else rm -f "$manifest"; fi
}
on_exit_hooks="restore_manifest"

DESTDIR=$stage "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.out" 2>&1 ||
    fail "install failed: $(cat "$scratch/install.out")"
[ -s "$manifest" ] || fail "no install_manifest.txt"

sort "$manifest" >"$scratch/listed"
(cd "$stage" && find . ! -type d | sed 's|^\.||' | sort) >"$scratch/present"
if ! cmp -s "$scratch/listed" "$scratch/present"; then
    diff "$scratch/listed" "$scratch/present"
    fail "the files installed differ from install_manifest.txt (< listed, > present)"
fi
for file in bin/corvane share/man/man6/corvane.6 share/doc/corvane/README.md share/doc/corvane/LICENSE \
            share/games/plugins/xboard/corvane.eng; do
    grep -qxF "$prefix/$file" "$scratch/listed" || fail "$prefix/$file is not installed"
done
[ -x "$stage$prefix/bin/corvane" ] || fail "the installed engine is not executable"
cmp -s "$stage$prefix/share/doc/corvane/LICENSE" "${0%/*}/../../LICENSE" || fail "the installed LICENSE differs"
(cd "$scratch" && "$stage$prefix/bin/corvane" --version >version.out) ||
    fail "the installed engine's --version ended with status $?"
grep -q '^Corvane ' "$scratch/version.out" || fail "the installed engine printed: $(cat "$scratch/version.out")"

DESTDIR=$stage "$cmake" -DMANIFEST="$manifest" -P "$uninstall_script" >"$scratch/uninstall.out" 2>&1 ||
    fail "uninstall failed: $(cat "$scratch/uninstall.out")"
left=$(cd "$stage" && find . ! -type d)
[ -z "$left" ] || fail "left after uninstall: $left"
[ ! -e "$stage$prefix/share/doc/corvane" ] || fail "share/doc/corvane is left after uninstall"
passed
