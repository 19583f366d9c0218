#!/usr/bin/env bash
# Installs what is missing, builds the whole suite and runs every test.
# Everything runs inside a private network namespace that holds only loopback.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
# The tests need no debug information; without it the build tree takes a
# fraction of the disk (several gigabytes less with all the test programs).
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
JOBS=${TEST_JOBS:-$(nproc)}
exec ./tools/netns-exec.sh ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 -j "$JOBS" "$@"
