#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the tree (C++, CMake, shell, Python, the manual page)
# names its licence in an SPDX line among its first three lines.
# Usage: check_licence_headers.sh SOURCE_DIR
set -u
source "${0%/*}/common.sh"
root=$1

missing=()
while IFS= read -r -d '' file; do
    head -n 3 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' || missing+=("${file#"$root"/}")
done < <(find "$root/src" "$root/tests" "$root/bench" "$root/fuzz" "$root/packaging" "$root/doc" "$root/tools" "$root/.ci" \
              "$root/CMakeLists.txt" "$root/Makefile" \
              \( -path "$root/fuzz/corpus" -o -path "$root/tests/data" -o -name __pycache__ \) -prune -o \
              -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.h.in' -o -name '*.sh' -o -name '*.py' \
                         -o -name '*.cmake' -o -name '*.6' -o -name CMakeLists.txt -o -name Makefile \
                         -o -path "$root/.ci/run" \) -print0)
[ ${#missing[@]} -eq 0 ] || fail "no SPDX line at the top of: ${missing[*]}"
passed
