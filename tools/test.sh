#!/usr/bin/env bash
# Sets up, builds and runs every test: the fuzzer for a bounded time, the
# concurrency tests under ThreadSanitizer, the library's suite under Address-
# and UndefinedBehaviorSanitizer, the whole suite on the normal build, and last
# the parser, download, engine and host tests on two more builds whose archives
# hold older engines (the release's backports engine and the release's own),
# side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
step_prefix=test
source tools/steps.sh
jobs=$(nproc)

tools/setup.sh build
REELSIFT_TARGETS="worker_test log_concurrency_test" tools/setup.sh build-tsan -DREELSIFT_SANITIZE=thread
tools/setup.sh build-asan -DREELSIFT_SANITIZE=address,undefined
REELSIFT_TARGETS=documentreader_fuzzer tools/setup.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_COMPILER=clang -DREELSIFT_BUILD_FUZZERS=ON -DREELSIFT_BUILD_TESTS=OFF -DREELSIFT_SANITIZE=address,undefined
# The fuzzer's minute runs while the next two trees build, on one of the cores.
tests/fuzz/run-fuzzer.sh build-fuzz 60 >build-fuzz/fuzzer.log 2>&1 &
fuzzer=$!
# The engines of the release's backports suite and of the release itself, which
# a user may pack instead of the newest; their trees build only what the engine
# suites run.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
backports_engine=$(tools/fetch-engine.sh --suite "$codename-backports")
release_engine=$(tools/fetch-engine.sh --suite "$codename")
REELSIFT_TARGETS=reelsift_engine_suite tools/setup.sh build-backports -DREELSIFT_ENGINE_DIR="$backports_engine"
REELSIFT_TARGETS=reelsift_engine_suite tools/setup.sh build-release -DREELSIFT_ENGINE_DIR="$release_engine"

# What a command started with & printed, once it has ended; its status.
shown_when_done() {
    local pid=$1 log=$2 status=0
    wait "$pid" || status=$?
    cat "$log"
    return "$status"
}
step_shown "fuzzer, 60 s" shown_when_done "$fuzzer" build-fuzz/fuzzer.log

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/sanitizers/tsan.supp"
step_shown "ThreadSanitizer" ctest --test-dir build-tsan -L concurrency -j "$jobs" --output-on-failure
unset TSAN_OPTIONS

# Slow unwinding lets leak reports reach the interpreter frames they come from.
export ASAN_OPTIONS="detect_leaks=1 fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
# The command-line host's tests drive the same library code through a
# separate program and are the slowest under the sanitizers; they run on the
# normal build below, as do the script's and the archive builder's, which run
# Python alone on an archive the same as the normal build's.
step_shown "AddressSanitizer" ctest --test-dir build-asan -LE 'host|script|engine' -j "$jobs" --output-on-failure
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

step_shown "the whole suite" ctest --test-dir build -j "$jobs" --output-on-failure

# The two older engines' suites run side by side: their tests mostly wait on
# servers and child processes. Each one's output is shown whole once both end.
engine_suites() {
    local tree status=0
    local -A pid
    for tree in "$@"; do
        ctest --test-dir "$tree" -L 'parser|download|engine|host' -j "$jobs" --output-on-failure \
            >"$tree/engine-suite.log" 2>&1 &
        pid[$tree]=$!
    done
    for tree in "$@"; do
        echo "---- the engine of $tree"
        shown_when_done "${pid[$tree]}" "$tree/engine-suite.log" || status=$?
    done
    return "$status"
}
step_shown "the engines of build-backports and build-release" engine_suites build-backports build-release
