#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the libFuzzer targets of fuzz/ in one of two modes.
#
#   fuzz/run.sh explore BUILD_DIR SECONDS TARGET...     (make fuzz)
#       Open-ended fuzzing: each target for SECONDS, from its seeds in
#       fuzz/corpus/<target>/ and what earlier runs learnt (kept in
#       BUILD_DIR/corpus/<target>/, outside the repository).
#
#   fuzz/run.sh gate BUILD_DIR RUNS TARGET...           (make fuzz-gate, .ci/run)
#       The check of the CI gate, the same on every run: every input of
#       fuzz/corpus/<target>/ is replayed once, then the target makes RUNS runs
#       from those seeds with a fixed seed. What it learns goes to a scratch
#       directory that is removed afterwards, so the gate fails only for a
#       fault that the committed corpus or the fixed runs meet, never for a new
#       find of open-ended fuzzing. (The interleaving of the threads in
#       commands_threaded still varies from run to run.)
#
# Both use fuzz/<target>.dict when there is one. A crash, a failed check, a hang
# or a leak fails the run, and the input that caused it is left in
# BUILD_DIR/artifacts/<target>-crash-... (or -timeout-, -leak-, -oom-).
#
# Such a find goes into the repository with its fix: copy the artifact into
# fuzz/corpus/<target>/ under a name that says what it exercises, in the commit
# that fixes the fault, and run `make fuzz-gate` to see it pass. From then on
# the gate replays it on every submission.
set -uo pipefail
mode=$1
build_dir=$(cd "$2" && pwd)
amount=$3
shift 3
source_dir=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build_dir/artifacts"
options=(-timeout=25 -rss_limit_mb=4096 -print_final_stats=1)
case "$mode" in
    explore) ;;
    gate)
        scratch=$(mktemp -d "$build_dir/gate-XXXXXX") || exit 1
        trap 'rm -rf "$scratch"' EXIT
        ;;
    *)
        echo "usage: $0 explore|gate BUILD_DIR SECONDS|RUNS TARGET..." >&2
        exit 2
        ;;
esac

failed=()
for target in "$@"; do
    binary="$build_dir/fuzz_$target"
    seeds="$source_dir/corpus/$target"
    log="$build_dir/fuzz_$target.log"
    dict=()
    [ -f "$source_dir/$target.dict" ] && dict=(-dict="$source_dir/$target.dict")
    # The targets change their working directory at start-up: every path is absolute.
    if [ "$mode" = explore ]; then
        echo "=== fuzz_$target for ${amount}s"
        work="$build_dir/corpus/$target"
        mkdir -p "$work"
        "$binary" ${dict[@]+"${dict[@]}"} "${options[@]}" -max_total_time="$amount" \
            -artifact_prefix="$build_dir/artifacts/$target-" "$work" "$seeds" > "$log" 2>&1
    else
        echo "=== fuzz_$target: the corpus, then $amount runs"
        work="$scratch/$target"
        mkdir -p "$work"
        inputs=()
        [ -d "$seeds" ] && while IFS= read -r -d '' input; do inputs+=("$input"); done \
            < <(find "$seeds" -type f -print0 | sort -z)
        {
            [ ${#inputs[@]} -eq 0 ] ||
                "$binary" "${options[@]}" -artifact_prefix="$build_dir/artifacts/$target-" "${inputs[@]}" &&
                "$binary" ${dict[@]+"${dict[@]}"} "${options[@]}" -seed=1 -runs="$amount" \
                    -artifact_prefix="$build_dir/artifacts/$target-" "$work" "$seeds"
        } > "$log" 2>&1
    fi
    if [ $? -ne 0 ]; then
        tail -n 60 "$log"
        failed+=("$target")
    else
        grep -E "^stat::number_of_executed_units|^Done|^Executed .* in" "$log" | tail -n 2 || true
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found faults in: ${failed[*]} (inputs in $build_dir/artifacts/, logs in $build_dir/fuzz_*.log)"
    exit 1
fi
echo "fuzzing: no faults found"
