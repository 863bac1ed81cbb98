#!/usr/bin/env bash
# Runs each fuzz target for a bounded time: fuzz/run.sh BUILD_DIR SECONDS TARGET...
# Each target starts from its seeds in fuzz/corpus/<target>/, with the words of
# fuzz/<target>.dict when there is one, and keeps what it learns in
# BUILD_DIR/corpus/<target>/ (outside the repository). A crash, a
# failed check, a hang or a leak ends the run with a failure; the input that
# caused it is left in BUILD_DIR/artifacts/.
set -uo pipefail
build_dir=$(cd "$1" && pwd)
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build_dir/artifacts"
failed=()
for target in "$@"; do
    work="$build_dir/corpus/$target"
    mkdir -p "$work"
    echo "=== fuzz_$target for ${seconds}s"
    dict=()
    [ -f "$source_dir/$target.dict" ] && dict=(-dict="$source_dir/$target.dict")
    # The targets change their working directory at start-up: every path is absolute.
    if ! "$build_dir/fuzz_$target" ${dict[@]+"${dict[@]}"} -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
            -artifact_prefix="$build_dir/artifacts/$target-" "$work" "$source_dir/corpus/$target" \
            > "$build_dir/fuzz_$target.log" 2>&1; then
        tail -n 60 "$build_dir/fuzz_$target.log"
        failed+=("$target")
    else
        grep -E "^stat::number_of_executed_units|^Done" "$build_dir/fuzz_$target.log" || true
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found faults in: ${failed[*]} (inputs in $build_dir/artifacts/)"
    exit 1
fi
echo "fuzzing: no faults found"
