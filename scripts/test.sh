#!/usr/bin/env bash
# Builds what changed and runs every test (under a virtual X server of its own,
# scripts/with-xvfb.sh, for the editor's tests), then the sanitizer and fuzzing
# stages:
#   BRIVANE_FUZZ_SECONDS  seconds per fuzzer (60 by default; 0 skips fuzzing)
#   BRIVANE_SANITIZERS=0  skips the AddressSanitizer/UBSan and ThreadSanitizer builds
# Arguments go to the main ctest run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"

cmake --build build --parallel "$jobs"
# The ctest run includes pluginval over the built bundle (skipped where the
# tool is not beside the clone).
scripts/with-xvfb.sh ctest --test-dir build --output-on-failure --parallel "$jobs" "$@"

# The bundle scripts/setup.sh installs (build-plugin/, without the tests'
# hosting) through the same dependency check as the tests' bundle.
if [ -f build-plugin/build.ninja ]; then
    cmake --build build-plugin --parallel "$jobs" --target Brivane_VST3
    cmake -DREADELF=readelf -DREADME=README.md \
        -DLIBRARY=build-plugin/Brivane_artefacts/Release/VST3/Brivane.vst3/Contents/x86_64-linux/Brivane.so \
        -P tests/host/BundleDependencies.cmake
fi

# The readers of state chunks, preset files and the other XML files (settings
# file, registry store) under libFuzzer and AddressSanitizer, for a bounded time
# each; inputs up to 200 KB, so wide and deep trees are reached.
fuzz_seconds="${BRIVANE_FUZZ_SECONDS:-60}"
if [ "$fuzz_seconds" -gt 0 ]; then
    cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
    cmake --build build-fuzz --parallel "$jobs"
    for fuzzer in state_chunk_fuzz preset_file_fuzz xml_file_fuzz; do
        corpus="$(mktemp -d)"
        if ! "build-fuzz/$fuzzer" -max_total_time="$fuzz_seconds" -max_len=200000 -seed=1 -timeout=10 \
                -rss_limit_mb=2048 -artifact_prefix=build-fuzz/ -dict=tests/fuzz/state.dict "$corpus" tests/fuzz/seeds \
                >"build-fuzz/$fuzzer.log" 2>&1; then
            tail -n 60 "build-fuzz/$fuzzer.log"
            rm -rf "$corpus"
            echo "$fuzzer found a fault (input saved in build-fuzz/)" >&2
            exit 1
        fi
        echo "$fuzzer: $(tail -n 1 "build-fuzz/$fuzzer.log")"
        rm -rf "$corpus"
    done
fi

if [ "${BRIVANE_SANITIZERS:-1}" != 0 ]; then
    # The tests, the editor's windows included (not the one that replaces
    # malloc), built with clang under AddressSanitizer and
    # UndefinedBehaviorSanitizer, in one tree. Leak checks are off: the X and
    # font libraries keep their caches until exit. (Editor tests ON is given
    # explicitly: an older tree may have it cached OFF.)
    sanitizer_tree() {
        cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
            -DBRIVANE_SANITIZE="$2" -DBRIVANE_BENCH=OFF -DBRIVANE_EDITOR_TESTS=ON >/dev/null
    }
    sanitizer_tree build-asan address,undefined
    cmake --build build-asan --parallel "$jobs"
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        scripts/with-xvfb.sh ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 900

    # The threading tests under ThreadSanitizer: instances created, run and
    # deleted on a host thread while the message thread dispatches, an editor
    # open (the library carries it, so the editor's own tests need not be
    # built here) while audio runs and the timer publishes, the
    # host-parameter hand-over between threads, and state saved and restored
    # by a host while the bundle's own message thread runs the timer.
    sanitizer_tree build-tsan thread
    thread_tests="engine_thread_tests framework_processor_tests framework_state_tests"
    # shellcheck disable=SC2086
    cmake --build build-tsan --parallel "$jobs" --target $thread_tests
    for t in $thread_tests; do
        TSAN_OPTIONS=halt_on_error=1 scripts/with-xvfb.sh "$(find build-tsan/tests -type f -name "$t" | head -n 1)"
    done
fi
