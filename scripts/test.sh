#!/usr/bin/env bash
# Builds what changed and runs every test (under a virtual X server, for the
# editor's tests).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --build build --parallel "$(nproc)"
xvfb-run -a ctest --test-dir build --output-on-failure --parallel "$(nproc)" "$@"
