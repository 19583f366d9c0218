#!/usr/bin/env bash
# Installs what is missing, builds the whole suite and runs every test.
# Everything runs inside a private network namespace that holds only loopback.
# BUILD_JOBS sets the number of build jobs (default: all cores), TEST_JOBS the
# number of tests run at once (default: tools/test-jobs.sh), BUILD_DIR the
# build folder (build).
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
BUILD_JOBS=${BUILD_JOBS:-$(nproc)}
./tools/configure.sh "$BUILD_DIR"
cmake --build "$BUILD_DIR" -j "$BUILD_JOBS"
JOBS=$(./tools/test-jobs.sh)
# A failed run ends with a digest of each failed test's output, which is
# otherwise lost among thousands of lines.
rc=0
./tools/netns-exec.sh ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 -j "$JOBS" "$@" || rc=$?
[ "$rc" -eq 0 ] || python3 tools/test-digest.py "$BUILD_DIR/Testing/Temporary/LastTest.log" || true
exit "$rc"
