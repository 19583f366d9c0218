#!/usr/bin/env bash
# Configures a build tree (default: build) for the project's scripts. A new
# tree is an optimised build without debug information: with all the test
# programs, debug information would take gigabytes of disk. A tree that is
# already configured keeps its settings.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
if [ -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" >/dev/null
else
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" >/dev/null
fi
