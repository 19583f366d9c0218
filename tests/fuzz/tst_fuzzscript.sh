#!/bin/sh
# Checks of tools/fuzz.sh without clang, with a stand-in for a libFuzzer target
# (fakefuzzer.cpp) in a tree of its own: the parallel options -jobs/-workers
# and -fork give each fuzzer a network namespace of its own (two fuzzers that
# hold the same port find no false fault); a crash, leak, timeout or
# out-of-memory file fails the run also where the target ended with status 0
# (-ignore_crashes); the workers' logs and the targets' temporary folders
# are removed, and nothing lands in the caller's folder or the sources.
#
# Usage: tst_fuzzscript.sh SOURCE-DIR FAKEFUZZER
set -u
src=$(readlink -f -- "$1")
fake=$(readlink -f -- "$2")
t=$(mktemp -d) || exit 1
trap 'rm -rf "$t"' EXIT
mkdir -p "$t/build/tests/fuzz" "$t/tmp" "$t/work"
for target in fuzz_relayframing fuzz_xqz; do
  ln -s "$fake" "$t/build/tests/fuzz/$target"
done
export FUZZ_NO_BUILD=1 FUZZ_BUILD_DIR="$t/build" FUZZ_DIR="$t/out" TMPDIR="$t/tmp"
unset FAKEFUZZER_FAULT
cd "$t/work" || exit 1
touch "$t/start"
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# Runs fuzz.sh with the arguments; its exit code in rc, its output in log.
fuzz() {
  "$src/tools/fuzz.sh" "$@" >"$t/log" 2>&1
  rc=$?
  log=$(cat "$t/log")
}

# Nothing of the run may stay in TMPDIR, the caller's folder or the sources.
left_nothing() {
  [ -z "$(ls -A "$t/tmp")" ] || fail "$1: left in TMPDIR: $(ls -A "$t/tmp" | tr '\n' ' ')"
  [ -z "$(ls -A "$t/work")" ] || fail "$1: left in the caller's folder: $(ls -A "$t/work" | tr '\n' ' ')"
  new=$(find "$src" \( -path "$src/build*" -o -path "$src/.git" \) -prune -o ! -type d -newer "$t/start" -print \
    2>/dev/null | head -n 5)
  [ -z "$new" ] || fail "$1: written into the sources: $new"
}

for options in "-jobs=2 -workers=2" "-fork=2 -ignore_crashes=1"; do
  # shellcheck disable=SC2086
  fuzz fuzz_relayframing 1 $options
  [ "$rc" -eq 0 ] || fail "$options: exit code $rc, not 0: $log"
  faults=$(find "$t/out" -maxdepth 1 -name '*-crash-*' | tr '\n' ' ')
  [ -z "$faults" ] || fail "$options: false faults: $faults"
  left_nothing "$options"
  rm -rf "$t/out"
done

for kind in crash leak timeout oom; do
  FAKEFUZZER_FAULT=$kind fuzz fuzz_xqz 1 -fork=2 -ignore_crashes=1
  [ "$rc" -eq 1 ] || fail "a $kind file: exit code $rc, not 1: $log"
  case "$log" in *"$t/out/fuzz_xqz-$kind-fakefuzzer"*) ;; *) fail "the $kind file is not named: $log" ;; esac
  case "$log" in *"a planted $kind"*) ;; *) fail "the worker's report of the $kind is not shown: $log" ;; esac
  left_nothing "a $kind file"
  rm -rf "$t/out"
done

# A target run on inputs alone is judged the same way.
echo input >"$t/input"
fuzz replay fuzz_xqz "$t/input"
[ "$rc" -eq 0 ] || fail "replay: exit code $rc, not 0: $log"
FAKEFUZZER_FAULT=leak fuzz replay fuzz_xqz "$t/input"
[ "$rc" -eq 1 ] || fail "replay of a leak: exit code $rc, not 1: $log"
left_nothing "replay"

[ "$failed" -eq 0 ] && echo "PASS: tools/fuzz.sh"
exit "$failed"
