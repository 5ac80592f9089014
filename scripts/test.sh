#!/usr/bin/env bash
# Builds what changed and runs every test (under a virtual X server, for the
# editor's tests).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --build build --parallel "$(nproc)"

# First the state-chunk reader under libFuzzer and AddressSanitizer, for a bounded time
# (BRIVANE_FUZZ_SECONDS, 60 by default; 0 skips it). Its own small clang build.
fuzz_seconds="${BRIVANE_FUZZ_SECONDS:-60}"
if [ "$fuzz_seconds" -gt 0 ]; then
    cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
    cmake --build build-fuzz --parallel "$(nproc)"
    corpus="$(mktemp -d)"
    if ! build-fuzz/state_chunk_fuzz -max_total_time="$fuzz_seconds" -seed=1 -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix=build-fuzz/ -dict=tests/fuzz/state.dict "$corpus" tests/fuzz/seeds \
            >build-fuzz/fuzz.log 2>&1; then
        tail -n 60 build-fuzz/fuzz.log
        rm -rf "$corpus"
        echo "state-chunk fuzzing found a fault (input saved in build-fuzz/)" >&2
        exit 1
    fi
    tail -n 1 build-fuzz/fuzz.log
    rm -rf "$corpus"
fi

# The ctest run includes pluginval over the built bundle (skipped where the
# tool is not beside the clone).
xvfb-run -a ctest --test-dir build --output-on-failure --parallel "$(nproc)" "$@"
