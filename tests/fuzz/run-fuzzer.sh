#!/usr/bin/env bash
# Runs the document reader fuzzer from the seed corpus for a bounded time.
#   tests/fuzz/run-fuzzer.sh BUILD_DIR SECONDS
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$1
seconds=${2:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp tests/fuzz/corpus/* "$work/"
# Leak suppressions match function names, which only the symbolizer gives.
symbolizer=$(command -v llvm-symbolizer || echo /usr/lib/llvm-14/bin/llvm-symbolizer)
[[ -x $symbolizer ]] || { echo "run-fuzzer.sh: llvm-symbolizer not found (Debian package llvm-14)" >&2; exit 1; }
export ASAN_SYMBOLIZER_PATH=$symbolizer
export ASAN_OPTIONS="detect_leaks=1 fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp print_suppressions=0"
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
status=0
"$build/out/documentreader_fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -dict=tests/fuzz/json.dict -artifact_prefix="$artifacts/" -print_final_stats=1 "$work" \
    >"$build/fuzz.log" 2>&1 || status=$?
if ((status)); then
    cat "$build/fuzz.log"
    echo "fuzzer failed; inputs kept in $artifacts" >&2
    exit "$status"
fi
tail -n 8 "$build/fuzz.log"
