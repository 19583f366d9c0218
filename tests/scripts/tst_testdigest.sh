#!/bin/sh
# Checks of tools/test-digest.py (its path is the first argument) on the log
# of a real CTest run of a small project: one test passes by its exit code
# and one by a pattern, one fails among thousands of lines of its own, one
# script says why it failed in its own words, one leaves a sanitizer report
# and one runs past its limit. The digest names the four failed tests with
# the lines that say why, and the lines printed before a failed check, and
# leaves out the passed ones.
set -u
digest=$1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

mkdir "$work/src"
cat >"$work/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(digest NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "seq 3000; echo 'FAIL!  : looks like a failure but passes'")
add_test(NAME matches COMMAND sh -c "echo 'FAIL: not a failure'; echo 'replay: 1 inputs, no fault'")
set_tests_properties(matches PROPERTIES PASS_REGULAR_EXPRESSION "no fault")
add_test(NAME script COMMAND sh -c "seq 3000; echo 'FAIL: SIGTERM to the script: written into the sources'; exit 1")
add_test(NAME fails COMMAND sh -c "seq 3000; echo 'FAIL!  : TstA::f(row) Compared values are not the same'; echo '   Loc: [tst_a.cpp(42)]'; seq 3000; echo 'Totals: 3 passed, 1 failed'; exit 1")
add_test(NAME reports COMMAND sh -c "seq 3000; echo 'Totals: 9 passed, 0 failed'; echo '==== sanitizer report asan.123' >&2; echo 'SUMMARY: AddressSanitizer: 24 byte(s) leaked in 1 allocation(s).' >&2; exit 1")
add_test(NAME hangs COMMAND sh -c "echo 'PASS   : TstB::first()'; sleep 30")
set_tests_properties(hangs PROPERTIES TIMEOUT 1)
CMAKE
cmake -S "$work/src" -B "$work/build" >/dev/null || { echo "FAIL: cmake"; exit 1; }
ctest --test-dir "$work/build" >/dev/null 2>&1 && fail "the small project's tests passed"
python3 "$digest" "$work/build/Testing/Temporary/LastTest.log" >"$work/digest" || fail "the digest exited with $?"

expect() {
  grep -qF -- "$1" "$work/digest" || fail "not in the digest: $1"
}
expect "==== fails: "
expect "FAIL!  : TstA::f(row) Compared values are not the same"
expect "   Loc: [tst_a.cpp(42)]"
expect "Totals: 3 passed, 1 failed"
# What the test printed on its way to the failed check comes with it.
expect "-- before FAIL!  : TstA::f(row)"
grep -qx "2990" "$work/digest" || fail "the lines before the failed check are not in the digest"
expect "==== reports: "
expect "SUMMARY: AddressSanitizer: 24 byte(s) leaked"
expect "==== hangs: "
expect "PASS   : TstB::first()"
expect "==== script: "
expect "FAIL: SIGTERM to the script: written into the sources"
grep -q "==== passes" "$work/digest" && fail "the passed test is in the digest"
grep -q "==== matches" "$work/digest" && fail "the test passed by its pattern is in the digest"
lines=$(wc -l <"$work/digest")
[ "$lines" -lt 80 ] || fail "the digest has $lines lines"

# A log of a run where everything passed gives no digest at all.
ctest --test-dir "$work/build" -R '^passes$' >/dev/null 2>&1 || fail "the passing test failed"
python3 "$digest" "$work/build/Testing/Temporary/LastTest.log" >"$work/digest" || fail "the digest exited with $?"
[ -s "$work/digest" ] && fail "a digest of a passed run: $(head -3 "$work/digest")"

[ "$failed" -eq 0 ] && echo "PASS: tst_testdigest"
exit "$failed"
