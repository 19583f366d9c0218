#!/usr/bin/env bash
# Fuzzes one target of tests/fuzz, or every target in turn, with libFuzzer,
# starting from the target's corpus in the tree.
#
# Usage: tools/fuzz.sh TARGET|all [SECONDS] [LIBFUZZER-OPTION...]
#   TARGET   fuzz_datagram, fuzz_xlsx, ... (the names of tests/fuzz/corpus/)
#   SECONDS  how long each target runs (default 600)
# Options after SECONDS go to libFuzzer as they are (-jobs=4 -workers=4, say).
#
# Configures the fuzzing tree (FUZZ_BUILD_DIR, default build-fuzz: clang,
# TAVIX_FUZZ, Release with -O1 -g1) when it has no cache yet, builds the
# target and runs it in a private network namespace (tools/netns-exec.sh) with
# a /tmp of its own. The new inputs that libFuzzer finds go to
# FUZZ_DIR/<target>/ (default ~/fuzz; the corpus in the tree stays as it is),
# an input that crashes, leaks, runs past the time limit or the memory limit
# to FUZZ_DIR/<target>-crash-… (-leak-, -timeout-, -oom-). The limits fit the
# target's corpus: no input of it is cut (-max_len is at least its largest
# input) and its slowest input under the sanitizers stays well inside
# -timeout. Exits non-zero when a target found a fault or did not run.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  echo "usage: tools/fuzz.sh TARGET|all [SECONDS] [LIBFUZZER-OPTION...]" >&2
  echo "targets: $(cd tests/fuzz/corpus && echo *)" >&2
  exit 2
}
[ $# -ge 1 ] || usage
which=$1
shift
seconds=600
if [ $# -ge 1 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi

if [ "$which" = all ]; then
  targets=$(cd tests/fuzz/corpus && echo *)
elif [ -d "tests/fuzz/corpus/$which" ]; then
  targets=$which
else
  usage
fi

build=${FUZZ_BUILD_DIR:-build-fuzz}
out=${FUZZ_DIR:-$HOME/fuzz}
jobs=${BUILD_JOBS:-4}

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2
  exit 2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIX_FUZZ=ON \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -g1 -DNDEBUG" >/dev/null || exit 2
fi
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $targets || exit 2

# The slowest input of the corpus under the sanitizers takes a few seconds
# (the registration file with 20,000 clubs, about 3 s): the limit leaves room
# for a loaded machine and for several fuzzers at once. Full stack unwinding at
# every allocation (fast_unwind_on_malloc=0) makes that input take 14-18 s and
# is left off; the leak reports name their frames all the same.
timeout=30
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0}

failed=""
for target in $targets; do
  corpus=$root/tests/fuzz/corpus/$target
  # Inputs up to the corpus's largest (at least 64 KiB): libFuzzer would cut
  # longer seeds to the limit and fuzz only their start.
  largest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -n 1)
  max_len=$((largest > 65536 ? largest : 65536))
  mkdir -p "$out/$target"
  echo "fuzz.sh: $target for ${seconds} s (-max_len=$max_len -timeout=$timeout), new inputs in $out/$target"
  tools/netns-exec.sh --private-tmp "$root/$build/tests/fuzz/$target" "$out/$target" "$corpus" \
    -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=4096 -max_len="$max_len" \
    -artifact_prefix="$out/$target-" -print_final_stats=1 "$@"
  status=$?
  if [ $status -ne 0 ]; then
    echo "fuzz.sh: $target stopped with status $status" >&2
    failed="$failed $target"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz.sh: faults or failures in:$failed" >&2
  exit 1
fi
echo "fuzz.sh: no fault found in: $targets"
