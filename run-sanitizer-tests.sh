#!/usr/bin/env bash
# Installs what is missing, builds the whole suite but the benchmark programs
# with AddressSanitizer (leak check on) and UndefinedBehaviorSanitizer into a
# folder of its own and runs every other test under them (the fuzz targets
# replay their corpora there as well), inside the same private network
# namespace as run-tests.sh. Any sanitizer report fails its case
# (tools/sanitizer-check.sh). SANITIZE_BUILD_DIR sets the build folder
# (build-asan), BUILD_JOBS and TEST_JOBS as for run-tests.sh; further
# arguments go to CTest.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup-deps.sh
BUILD_DIR=${SANITIZE_BUILD_DIR:-build-asan}
BUILD_JOBS=${BUILD_JOBS:-$(nproc)}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  # Optimised a little and with line tables only, so that reports name files
  # and lines without gigabytes of debug information.
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIX_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -g1 -DNDEBUG" >/dev/null
else
  cmake -S . -B "$BUILD_DIR" -DTAVIX_SANITIZE=ON >/dev/null
fi
# The build runs programs of its own (the flag and sound generators): they
# are checked as the tests are, with the same suppressions.
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/sanitizers/lsan.supp:print_suppressions=0"
cmake --build "$BUILD_DIR" -j "$BUILD_JOBS"
JOBS=$(./tools/test-jobs.sh)
# A failed run ends with a digest of each failed test's output, which is
# otherwise lost among thousands of lines.
rc=0
./tools/netns-exec.sh ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 1800 -j "$JOBS" \
  -LE benchmark "$@" || rc=$?
[ "$rc" -eq 0 ] || python3 tools/test-digest.py "$BUILD_DIR/Testing/Temporary/LastTest.log" || true
exit "$rc"
