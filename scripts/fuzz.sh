#!/usr/bin/env bash
# Runs every fuzz target the fuzz build lists (<build>/fuzz/fuzz_targets.txt) for a bounded
# time from its checked-in seed corpus (fuzz/corpus/<target>/) and, for the sound loader, the
# clips the build generated. New inputs go to a scratch corpus only; crashes, sanitizer
# reports, leaks and timeouts are kept in <build>/findings/ and fail the run.
#   scripts/fuzz.sh <fuzz build folder> <seconds per target>
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-50}
findings="$build/findings"
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ALSOFT_DRIVERS=null

# The generated clips seed the sound loader when a build has made them.
mkdir -p "$scratch/clips"
for resources in build/Resources build-sanitize/Resources; do
    if ls "$resources"/*.ogg >/dev/null 2>&1; then
        cp "$resources"/*.ogg "$scratch/clips/"
        break
    fi
done

# The targets the build made (one name a line), each with its own input limits below.
mapfile -t targets <"$build/fuzz/fuzz_targets.txt"
if ((${#targets[@]} == 0)); then
    echo "no fuzz targets listed in $build/fuzz/fuzz_targets.txt" >&2
    exit 1
fi

failed=0
for target in "${targets[@]}"; do
    extra=()
    seeds=("fuzz/corpus/$target")
    case $target in
        tga_fuzzer) extra=(-max_len=3145728) ;;
        ogg_fuzzer)
            extra=(-malloc_limit_mb=128 -max_len=65536)
            seeds+=("$scratch/clips")
            cat scripts/lsan.supp fuzz/vorbisfile.supp >"$scratch/ogg.supp"
            ;;
        settings_fuzzer) extra=(-max_len=128) ;;
        font_fuzzer) extra=(-max_len=2048) ;;
        time_fuzzer) extra=(-max_len=16) ;;
    esac
    mkdir -p "$scratch/$target"
    echo "== $target: $seconds s"
    suppressions=$PWD/scripts/lsan.supp
    asan=$ASAN_OPTIONS
    if [[ $target == ogg_fuzzer ]]; then
        suppressions=$scratch/ogg.supp
        asan=$asan:fast_unwind_on_malloc=0
    fi
    if ASAN_OPTIONS=$asan LSAN_OPTIONS=suppressions=$suppressions "$build/fuzz/$target" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
        -artifact_prefix="$findings/$target-" "${extra[@]}" "$scratch/$target" "${seeds[@]}" \
        >"$scratch/$target.log" 2>&1; then
        grep -E '^stat::number_of_executed_runs|^Done [0-9]+ runs' "$scratch/$target.log" || true
    else
        failed=1
        tail -n 60 "$scratch/$target.log"
        echo "== $target FAILED; the input is in $findings/"
    fi
done
exit $failed
