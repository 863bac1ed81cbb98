#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, built with CPack from the build tree into a scratch
# directory and examined there (nothing is installed on the machine): its file
# list, its control fields, and the engine extracted from it, which must start
# and answer "quit".
# Usage: check_package.sh BUILD_DIR CPACK
set -u
source "${0%/*}/common.sh"
need_tools dpkg-deb dpkg-shlibdeps dpkg gzip groff
build=$1 cpack=$2

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.out" 2>&1 ||
    fail "cpack failed: $(cat "$scratch/cpack.out")"
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

# Exactly these files, owned by root, the engine executable and the rest not.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort -k3 >"$scratch/contents"
cat >"$scratch/expected" <<'LIST'
-rwxr-xr-x root/root ./usr/games/corvane
-rw-r--r-- root/root ./usr/share/doc/corvane/README.md
-rw-r--r-- root/root ./usr/share/doc/corvane/copyright
-rw-r--r-- root/root ./usr/share/games/plugins/xboard/corvane.eng
-rw-r--r-- root/root ./usr/share/man/man6/corvane.6.gz
LIST
if ! cmp -s "$scratch/expected" "$scratch/contents"; then
    diff "$scratch/expected" "$scratch/contents"
    fail "the package's files differ from the expected list (< expected, > in the package)"
fi

# The engine from the package, run in an empty working directory.
dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x failed"
engine=$scratch/root/usr/games/corvane
mkdir "$scratch/work"
(cd "$scratch/work" && echo quit | timeout 60 "$engine" >"$scratch/session.out" 2>&1)
status=$?
[ $status -eq 0 ] || fail "the packaged engine ended with status $status: $(cat "$scratch/session.out")"
head -1 "$scratch/session.out" | grep -q '^Hello!  This is the Corvane Chess Engine, version ' ||
    fail "no greeting from the packaged engine: $(head -3 "$scratch/session.out")"
grep -qx 'bye\.\.\.' "$scratch/session.out" || fail "the packaged engine did not answer quit"
ls "$scratch/work"/logfile.00 >/dev/null 2>&1 || fail "the packaged engine wrote no log file"

# Control fields: the version is the engine's own, in Debian's spelling ("2.0 b1"
# becomes "2.0~b1", which sorts before the release "2.0"); Depends is what
# dpkg-shlibdeps found, the C and C++ runtimes only.
field() { dpkg-deb -f "$deb" "$1"; }
"$engine" --version >"$scratch/version.txt" || fail "the packaged engine's --version ended with status $?"
engine_version=$(sed -n '1s/^Corvane //p' "$scratch/version.txt")
[ -n "$engine_version" ] || fail "the packaged engine's --version shows no version"
[ "$(field Version)" = "${engine_version// /\~}" ] ||
    fail "package version $(field Version) does not match the engine's $engine_version"
[ "$(field Package)" = corvane ] || fail "package name $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"
[ "$(field Section)" = games ] || fail "section $(field Section)"
depends=$(field Depends)
needed=$(echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//')
for library in libc6 libstdc++6; do
    echo "$needed" | grep -qxF "$library" || fail "Depends lacks $library: $depends"
done
others=$(echo "$needed" | grep -vx -e libc6 -e 'libstdc++6' -e libgcc-s1)
[ -z "$others" ] || fail "Depends names more than the C and C++ runtimes: $depends"

# The files themselves.
eng=$scratch/root/usr/share/games/plugins/xboard/corvane.eng
# XBoard reads a plugin file only when its first line is exactly this header.
[ "$(sed -n 1p "$eng")" = "plugin spec 0.0" ] || fail "corvane.eng: first line is not 'plugin spec 0.0'"
[ "$(sed -n 2p "$eng")" = corvane ] || fail "corvane.eng: the command is not corvane"
[ -x "$scratch/root/usr/games/$(sed -n 2p "$eng")" ] || fail "corvane.eng names no program of the package"
sed -n 3p "$eng" | tr ',' '\n' | grep -qx normal || fail "corvane.eng: the variants do not include normal"
page=$scratch/root/usr/share/man/man6/corvane.6.gz
gzip -t "$page" || fail "the manual page is not a valid gzip file"
gzip -dc "$page" | groff -ww -man -Tutf8 >/dev/null 2>"$scratch/groff.err" || fail "groff failed on the packaged page"
[ -s "$scratch/groff.err" ] && fail "groff warns about the packaged page: $(cat "$scratch/groff.err")"
copyright=$scratch/root/usr/share/doc/corvane/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
grep -qx 'License: GPL-3.0+' "$copyright" || fail "the copyright file names no GPL-3.0+ licence"
passed
