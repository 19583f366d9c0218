#!/bin/sh
# Checks of tools/fuzz.sh without clang, with a stand-in for a libFuzzer target
# (fakefuzzer.cpp) in a tree of its own: the parallel options -jobs/-workers
# and -fork give each fuzzer a network namespace of its own (two fuzzers that
# hold the same port find no false fault); a crash, leak, timeout or
# out-of-memory file fails the run also where the target ended with status 0
# (-ignore_crashes); the workers' logs and the targets' temporary folders
# are removed, and nothing lands in the caller's folder or the sources.
# Ctrl-C (SIGINT to the process group, as a terminal sends it), SIGTERM to
# the script or SIGINT to the fuzzer alone ends the whole run at once with 130
# or 143: every process of the fuzzer, which catches both signals as libFuzzer
# does, is stopped and waited for, and no further job or target starts. So
# does a fuzzer that a signal sent to it alone ended while its workers ran:
# the -jobs process killed or sent SIGTERM (which it does not catch), the
# -fork process sent SIGTERM (which it catches); none of its workers outlives
# it, and the run ends with 130.
# A replay runs the files of a folder without fuzzing in it, and a crash that
# -minimize_crash made smaller fails it.
#
# Usage: tst_fuzzscript.sh SOURCE-DIR FAKEFUZZER
set -u
src=$(readlink -f -- "$1")
fake=$(readlink -f -- "$2")
t=$(mktemp -d) || exit 1
trap 'rm -rf "$t"' EXIT
mkdir -p "$t/build/tests/fuzz" "$t/tmp" "$t/work"
for target in $(cd "$src/tests/fuzz/corpus" && echo *); do
  ln -s "$fake" "$t/build/tests/fuzz/$target"
done
export FUZZ_NO_BUILD=1 FUZZ_BUILD_DIR="$t/build" FUZZ_DIR="$t/out" TMPDIR="$t/tmp"
unset FAKEFUZZER_FAULT FAKEFUZZER_RECORD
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

# The processes of the stand-in that started and still run (a zombie whose
# parent has not waited for it yet does not count).
still_running() {
  for pid in $(sed -n 's/^\(started\|waiting\) //p' "$t/record"); do
    state=$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d ' ' -f 1)
    [ -z "$state" ] || [ "$state" = Z ] || echo "$pid"
  done
}

# stop_run SIGNAL group|script|fuzzer STATUS PROCESSES TARGET [OPTION...]:
# runs the target (or every target) for 6 s each in a session of its own,
# sends the signal once PROCESSES fuzzers of the stand-in have started (to
# the whole process group as a terminal does, to the script alone as kill does,
# or to the fuzzer alone: the process the script started, with -jobs or -fork
# the one that starts the others) and checks that the run ended with STATUS,
# that every fuzzer (and the fork process) was interrupted, that no further
# job or target started and that nothing was left.
stop_run() {
  signal=$1 whom=$2 status=$3 processes=$4 target=$5
  shift 5
  what="SIG$signal to the $whom ($target $*)"
  rm -f "$t/record"
  # A command started in the background ignores SIGINT; a terminal's does not.
  FAKEFUZZER_RECORD=$t/record setsid -w env --default-signal=INT "$src/tools/fuzz.sh" "$target" 6 "$@" \
    >"$t/log" 2>&1 &
  script=$!
  n=0
  while [ "$(grep -c '^started' "$t/record" 2>/dev/null)" != "$processes" ] && [ "$n" -lt 300 ]; do
    sleep 0.1
    n=$((n + 1))
  done
  case $whom in
    group) kill -s "$signal" -- "-$script" ;;
    script) kill -s "$signal" "$script" ;;
    fuzzer) kill -s "$signal" "$(sed -n '1s/^[a-z]* //p' "$t/record")" ;;
  esac
  wait "$script"
  rc=$?
  log=$(cat "$t/log")
  [ "$rc" -eq "$status" ] || fail "$what: exit code $rc, not $status: $log"
  started=$(grep -c '^started' "$t/record")
  interrupted=$(grep -c '^interrupted' "$t/record")
  [ "$started" -eq "$processes" ] || fail "$what: $started fuzzers started, not $processes: $log"
  [ "$interrupted" -eq "$started" ] || fail "$what: $interrupted of $started fuzzers interrupted: $log"
  running=$(still_running)
  if [ -n "$running" ]; then
    fail "$what: left running: $running"
    # shellcheck disable=SC2086
    kill -KILL $running
  fi
  left_nothing "$what"
  rm -rf "$t/out"
}
# libFuzzer's -jobs process ignores SIGINT while it waits for a job, and
# starts the next job when one was interrupted.
stop_run INT group 130 1 fuzz_xqz -jobs=3 -workers=1
stop_run INT fuzzer 130 1 all
stop_run TERM script 143 3 all -fork=2 -ignore_crashes=1
# The fuzzer stopped alone while its workers fuzz.
stop_run KILL fuzzer 130 3 all -jobs=3 -workers=3
stop_run TERM fuzzer 130 3 all -jobs=3 -workers=3
stop_run TERM fuzzer 130 3 all -fork=2 -ignore_crashes=1

# A target run on inputs alone is judged the same way.
echo input >"$t/input"
fuzz replay fuzz_xqz "$t/input"
[ "$rc" -eq 0 ] || fail "replay: exit code $rc, not 0: $log"
FAKEFUZZER_FAULT=leak fuzz replay fuzz_xqz "$t/input"
[ "$rc" -eq 1 ] || fail "replay of a leak: exit code $rc, not 1: $log"
# A crash made smaller fails the replay, and the smaller input is named.
FAKEFUZZER_FAULT=crash fuzz replay fuzz_xqz -minimize_crash=1 -runs=100 "$t/input"
[ "$rc" -eq 1 ] || fail "a minimised crash: exit code $rc, not 1: $log"
case "$log" in *"$t/out/fuzz_xqz-minimized-from-fakefuzzer"*) ;; *) fail "the minimised input is not named: $log" ;; esac
# The files of a folder are replayed; nothing is written into it. A folder
# without files is refused.
mkdir "$t/seeds" "$t/empty"
echo one >"$t/seeds/seed-one"
echo two >"$t/seeds/seed-two"
fuzz replay fuzz_xqz "$t/seeds"
[ "$rc" -eq 0 ] || fail "replay of a folder: exit code $rc, not 0: $log"
for seed in seed-one seed-two; do
  case "$log" in *"Executed $t/seeds/$seed"*) ;; *) fail "replay of a folder did not run $seed: $log" ;; esac
done
[ "$(ls -A "$t/seeds" | tr '\n' ' ')" = "seed-one seed-two " ] || fail "replay wrote into the folder: $(ls -A "$t/seeds")"
fuzz replay fuzz_xqz "$t/empty"
[ "$rc" -eq 2 ] || fail "replay of an empty folder: exit code $rc, not 2: $log"
[ -z "$(ls -A "$t/empty")" ] || fail "replay wrote into the empty folder: $(ls -A "$t/empty")"
left_nothing "replay"

[ "$failed" -eq 0 ] && echo "PASS: tools/fuzz.sh"
exit "$failed"
