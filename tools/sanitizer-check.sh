#!/bin/sh
# Runs one test of a build made with TAVIX_SANITIZE. AddressSanitizer (with
# its leak check) and UndefinedBehaviorSanitizer write every report, of the
# test and of each program it starts, into a folder of the test's own; any
# report there fails the run, also when the test itself passed and also when
# the report came from a program whose output the test did not show.
#
# Usage: sanitizer-check.sh REPORT-FOLDER CMD [ARG...]
[ $# -gt 1 ] || { echo "usage: sanitizer-check.sh REPORT-FOLDER CMD [ARG...]" >&2; exit 2; }
reports=$1
shift
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$reports"
mkdir -p "$reports" || exit 2

# Stacks are unwound the fast way, by frame pointers: a leak's stack holds the
# suite's frames and the first frame of the library that allocated, which is
# what the suppressions name. (Unwinding fully at every allocation would
# multiply the time of the GUI tests; the screens of Qt's platform, the one
# leak whose allocating frame lies deep inside Qt, are kept out of the check
# by tools/sanitizers/platformscreens.cpp.)
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

"$@"
rc=$?
found=0
for f in "$reports"/*; do
  [ -f "$f" ] || continue
  found=1
  echo "==== sanitizer report $(basename "$f")" >&2
  cat "$f" >&2
done
if [ "$found" -eq 1 ]; then
  echo "sanitizer-check: the sanitizers reported the faults above" >&2
  [ "$rc" -eq 0 ] && rc=1
fi
exit "$rc"
