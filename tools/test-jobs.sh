#!/usr/bin/env bash
# Prints how many tests the test commands run at once: TEST_JOBS where it is
# set, else twice the cores, at least 8 and at most 16. Most tests spend their
# time waiting (for a print service, a station's answer, a timer), so on a
# machine of few cores more of them than cores finish sooner; the cap keeps
# the memory of many sanitizer tests at once within bounds.
set -euo pipefail
if [ -n "${TEST_JOBS:-}" ]; then
  echo "$TEST_JOBS"
  exit 0
fi
jobs=$(( $(nproc) * 2 ))
[ "$jobs" -lt 8 ] && jobs=8
[ "$jobs" -gt 16 ] && jobs=16
echo "$jobs"
