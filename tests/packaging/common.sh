# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the packaging checks: a scratch directory that is removed when the
# check passes and kept (its path printed) when it fails, and the failure report.
# A check sources this file, does its work, and ends with `passed`.

# Exits 77 (CTest: skipped) when one of the named programs is missing.
need_tools() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "skipped: $tool is not installed"
            check_status=0  # nothing to keep
            exit 77
        fi
    done
}

check_status=1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/corvane-${0##*/}.XXXXXX") || exit 1
on_exit_hooks=""

finish() {
    for hook in $on_exit_hooks; do "$hook"; done
    if [ "$check_status" -eq 0 ]; then
        rm -rf "$scratch"
    else
        echo "scratch directory kept: $scratch"
    fi
}
trap finish EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

passed() {
    check_status=0
    echo "passed"
    exit 0
}
