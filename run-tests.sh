#!/usr/bin/env bash
# Installs what is missing, builds the whole suite and runs every test.
# Everything runs inside a private network namespace that holds only loopback.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
./tools/configure.sh "$BUILD_DIR"
cmake --build "$BUILD_DIR" -j "$(nproc)"
JOBS=${TEST_JOBS:-$(nproc)}
exec ./tools/netns-exec.sh ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 -j "$JOBS" "$@"
