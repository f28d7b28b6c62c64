#!/usr/bin/env bash
# The fuzz stage: builds the libFuzzer targets with clang (JUCE included, once,
# into BUILD_FOLDER) and runs each for a fixed short time, one job at a time,
# starting from its seeds and regression inputs in fuzz/corpus/<target>/.
# Prints each target's executions and coverage; fails on any crash, sanitizer
# report, broken property, leak or time-out. Findings are kept under
# BUILD_FOLDER/fuzz-findings/; move a minimised one into fuzz/corpus/<target>/
# so that it stays a regression input.
#   fuzz/run-stage.sh [BUILD_FOLDER] [SECONDS_PER_TARGET]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-fuzz}"
seconds="${2:-20}"

targets=(sysex_frame identity_reply detection settings_reply preset_upload preset_dump data_file backup_parser
         assignment_parser simulator_options strict_text firmware_transfer)

"$here/scripts/install-dependencies.sh"
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARZWELL_FUZZ=ON \
    -DBUILD_TESTING=OFF -DQUARZWELL_BENCHMARKS=OFF "${launcher[@]}" > /dev/null
cmake --build "$build" --target quarzwell_fuzzers -j "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$here/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

findings="$build/fuzz-findings"
mkdir -p "$findings"
failed=()
printf '%-20s %12s %8s %8s  %s\n' target executions coverage features result
for target in "${targets[@]}"; do
    seeds="$here/fuzz/corpus/$target"
    corpus="$build/fuzz-corpus/$target" # grows from run to run; the seeds stay as they are
    mkdir -p "$corpus"
    log="$findings/$target.log"
    result=passed
    # -timeout: an input that runs this long is an engine that never ends.
    if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -len_control=0 -max_len=1024 \
        -print_final_stats=1 -close_fd_mask=3 -artifact_prefix="$findings/$target-" "$corpus" "$seeds" > "$log" 2>&1; then
        result="FAILED (see $log)"
        failed+=("$target")
    fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    features=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    printf '%-20s %12s %8s %8s  %s\n' "$target" "${executions:--}" "${coverage:--}" "${features:--}" "$result"
done

if [ ${#failed[@]} -gt 0 ]; then
    for target in "${failed[@]}"; do
        echo "== $target"
        grep -E 'FINDING|ERROR|SUMMARY|runtime error|Test unit written|ALARM|==[0-9]+==' "$findings/$target.log" | head -20
    done
    exit 1
fi
