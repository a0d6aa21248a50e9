#!/usr/bin/env bash
# Builds the libFuzzer targets (every fuzz/NAME_fuzzer.cpp, or the NAMEs given) with clang and runs
# each in turn for SECONDS (600 unless given), one after the other, starting from the seed corpus
# in fuzz/corpus/NAME where there is one. New inputs go to the build's own corpus, crashes to
# build/fuzz/findings/; the script fails when a target finds one.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
    for source in fuzz/*_fuzzer.cpp; do
        name=$(basename "$source")
        targets+=("${name%_fuzzer.cpp}")
    done
fi
build=${KV7000_FUZZ_BUILD:-build/fuzz}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKV7000_BUILD_FUZZ=ON -DKV7000_BUILD_QT=OFF -DKV7000_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/%/_fuzzer}"

mkdir -p "$build/findings"
failed=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    echo "== $target for $seconds s"
    seeds=()
    if [ -d "fuzz/corpus/$target" ]; then
        seeds=("fuzz/corpus/$target")
    fi
    if ! "$build/fuzz/${target}_fuzzer" "$corpus" "${seeds[@]}" \
        -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/findings/${target}-" -print_final_stats=1 \
        2>"$build/findings/${target}.log"; then
        echo "$target: finding, see $build/findings/${target}.log" >&2
        failed=1
    fi
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ *DONE)' \
        "$build/findings/${target}.log" || true
    echo "corpus: $(find "$corpus" -type f | wc -l) inputs"
done
exit "$failed"
