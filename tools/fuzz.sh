#!/usr/bin/env bash
# Fuzzes one target of tests/fuzz, or every target in turn, with libFuzzer,
# starting from the target's corpus in the tree; or runs a target on given
# inputs in the same way (to see a fault again, or to make its input smaller).
#
# Usage: tools/fuzz.sh TARGET|all [SECONDS] [LIBFUZZER-OPTION...]
#        tools/fuzz.sh replay TARGET INPUT|LIBFUZZER-OPTION...
#   TARGET   fuzz_datagram, fuzz_xlsx, ... (the names of tests/fuzz/corpus/)
#   SECONDS  how long each target runs (default 600)
#   INPUT    a file, or a folder whose files are run one by one (nothing is
#            written into it)
# Options after SECONDS go to libFuzzer as they are (-jobs=4 -workers=4,
# -fork=2 -ignore_crashes=1, say).
#
# Configures the fuzzing tree (FUZZ_BUILD_DIR, default build-fuzz in the
# sources: clang, TAVIX_FUZZ, Release with -O1 -g1) when it has no cache yet
# and builds the targets (FUZZ_NO_BUILD=1 runs the tree's targets as they
# are). Every process of a target, also each one that libFuzzer starts for
# -jobs, -fork or -minimize_crash, runs in a private network namespace of its
# own (tools/netns-exec.sh), so that the network targets' fixed ports never
# meet. The new inputs that libFuzzer finds go to FUZZ_DIR/<target>/ (default
# ~/fuzz; the corpus in the tree stays as it is), an input that crashes,
# leaks, runs past the time limit or the memory limit to
# FUZZ_DIR/<target>-crash-… (-leak-, -timeout-, -oom-). The limits fit the
# target's corpus: no input of it is cut (-max_len is at least its largest
# input) and its slowest input under the sanitizers stays well inside
# -timeout.
#
# The workers' logs (fuzz-<n>.log) and every temporary file of the run stay
# in a folder of the run in the working folder (fuzz-run.XXXXXX), which is
# removed at the end; the report of a worker that found a fault is shown
# first. A target fails when it wrote a crash, leak, timeout or out-of-memory
# file, also where libFuzzer went on past it (-ignore_crashes), and when it
# did not run; the script then exits non-zero. A smaller input that
# -minimize_crash wrote (<target>-minimized-from-…, or -exact_artifact_path)
# fails a replay the same way.
#
# Ctrl-C, SIGTERM, SIGHUP or SIGQUIT stops the fuzzer with all its processes
# and ends the whole run (status 128 + the signal's number: 130 for Ctrl-C,
# 143 for SIGTERM), leaving nothing behind. A signal sent to the fuzzer alone
# (the process the script started; with -jobs, -fork or -minimize_crash the
# one that starts the others) that ends it ends the run as well, with status
# 130, and with it every process it started: SIGINT or SIGTERM, which
# libFuzzer catches (it then ends with status 72), SIGHUP, SIGQUIT or
# SIGKILL. While a -jobs, -fork or -minimize_crash process waits for the
# processes it started, it ignores SIGINT and SIGQUIT: sent to it alone they
# do nothing, and SIGTERM, SIGHUP or SIGKILL stops the run (the -jobs process
# catches no signal and is killed). A signal sent to one of its workers alone
# ends that worker only; -jobs starts the next job in its place. Whatever
# ended a target, nothing it started outlives it.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: tools/fuzz.sh TARGET|all [SECONDS] [LIBFUZZER-OPTION...]" >&2
  echo "       tools/fuzz.sh replay TARGET INPUT|LIBFUZZER-OPTION..." >&2
  echo "targets: $(cd "$root/tests/fuzz/corpus" && echo *)" >&2
  exit 2
}
[ $# -ge 1 ] || usage
replay=0
if [ "$1" = replay ]; then
  replay=1
  shift
  [ $# -ge 2 ] || usage
fi
which=$1
shift
seconds=600
if [ "$replay" -eq 0 ] && [ $# -ge 1 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi

# A replay runs the inputs as named and the files of a folder one by one:
# given a folder, libFuzzer would fuzz with it as its corpus, write into it and
# not end.
exact=""
if [ "$replay" -eq 1 ]; then
  args=()
  inputs=0
  for arg in "$@"; do
    case $arg in
      -exact_artifact_path=*)
        exact=${arg#*=}
        args+=("$arg")
        ;;
      -*) args+=("$arg") ;;
      *)
        files=("$arg")
        if [ -d "$arg" ]; then
          mapfile -t files < <(find "$arg" -type f | sort)
          if [ ${#files[@]} -eq 0 ]; then
            echo "fuzz.sh: the folder $arg holds no input" >&2
            exit 2
          fi
        fi
        args+=("${files[@]}")
        inputs=$((inputs + ${#files[@]}))
        ;;
    esac
  done
  if [ "$inputs" -eq 0 ]; then
    echo "fuzz.sh: replay needs an input (a file, or a folder of files)" >&2
    usage
  fi
  set -- "${args[@]}"
fi

if [ "$which" = all ] && [ "$replay" -eq 0 ]; then
  targets=$(cd "$root/tests/fuzz/corpus" && echo *)
elif [[ $which =~ ^fuzz_[a-z0-9_]+$ ]] && [ -d "$root/tests/fuzz/corpus/$which" ]; then
  targets=$which
else
  usage
fi

build=${FUZZ_BUILD_DIR:-build-fuzz}
case $build in /*) ;; *) build=$root/$build ;; esac
out=${FUZZ_DIR:-$HOME/fuzz}
mkdir -p "$out" || exit 2
out=$(cd "$out" && pwd)
jobs=${BUILD_JOBS:-4}

if [ "${FUZZ_NO_BUILD:-0}" != 1 ]; then
  if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2
    exit 2
  fi
  if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVIX_FUZZ=ON \
      -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -g1 -DNDEBUG" >/dev/null || exit 2
  fi
  # shellcheck disable=SC2086
  cmake --build "$build" -j "$jobs" --target $targets || exit 2
fi

# The folder of the run, in the working folder (outside /tmp, so that each
# fuzzer keeps a /tmp of its own): the wrappers that start a target in a
# namespace of its own, the workers' logs, and TMPDIR for the targets and
# libFuzzer (a target that crashes cannot remove its temporary folder; -fork
# keeps its inputs there).
run=$(mktemp -d "$PWD/fuzz-run.XXXXXX" 2>/dev/null || mktemp -d "${TMPDIR:-/tmp}/fuzz-run.XXXXXX") || exit 2
trap 'rm -rf "$run"' EXIT
mkdir "$run/bin" "$run/tmp"
export TMPDIR=$run/tmp

# The slowest input of the corpus under the sanitizers takes about 5 s of
# processor time (README.md, "Fuzzing", has the figures): the limit leaves
# room for a loaded machine and for several fuzzers at once (at a load of
# five per core that input took 31 s). Full stack unwinding at every
# allocation (fast_unwind_on_malloc=0) makes the slowest inputs take many
# times as long and is left off; the leak reports name their frames all the
# same. (fuzz_xls unwinds in full all the same: a leak of libgsf, which glib
# allocates, shows the library's frame only so; tests/fuzz/fuzz_xls.cpp.)
timeout=60
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0}

# Writes the wrapper that runs the target in a network namespace of its own
# and prints its path. The target runs under the wrapper's name: libFuzzer
# starts its workers, forks and minimising runs by its own first argument,
# so each of them comes through the wrapper again.
wrapper() {
  local path=$run/bin/$1
  {
    echo '#!/bin/bash'
    # shellcheck disable=SC2016 # the wrapper's own "$0" and "$@"
    printf 'exec %q --private-tmp bash -c '"'"'exec -a "$0" "$@"'"'"' "$0" %q "$@"\n' \
      "$root/tools/netns-exec.sh" "$build/tests/fuzz/$1"
  } >"$path"
  chmod +x "$path"
  echo "$path"
}

# The fault files of the target written since the marker file was made, in
# the order written (the last smaller input of -minimize_crash is the
# smallest).
faults_since() {
  {
    find "$out" -maxdepth 1 -type f -newer "$2" \( -name "$1-crash-*" -o -name "$1-leak-*" \
      -o -name "$1-timeout-*" -o -name "$1-oom-*" -o -name "$1-minimized-from-*" \) -printf '%T@ %p\n'
    [ -z "$exact" ] || find "$exact" -maxdepth 0 -type f -newer "$2" -printf '%T@ %p\n' 2>/dev/null
  } | sort -n | cut -d ' ' -f 2-
}

# The target runs in a session of its own: a signal meant for the run (Ctrl-C
# reaches the terminal's foreground process group) comes to this script
# alone, which stops the target's processes and waits for them before it
# removes the folder of the run. In the same group, libFuzzer would catch
# SIGINT and end with status 72 while the script waited for it, and its -jobs,
# -fork and -minimize_crash process ignores SIGINT while it waits for a child
# (with -jobs it starts the next job instead). The script waits for the
# session's first process alone: when that ends, whatever ended it, the
# processes it started may still run (the workers of a -jobs process that was
# killed), and the session is ended before anything else starts.
session=""

# The processes of the session that still run (a zombie is left to its
# parent); also its first process before it has made the session, unless the
# script has already waited for it (reaped: its number may be another's now).
session_processes() {
  ps -e -o pid=,sid=,stat= |
    awk -v s="$1" -v reaped="${2:-0}" '(($1 == s && !reaped) || $2 == s) && $3 !~ /^Z/ { print $1 }'
}

# Ends the processes of the session: SIGTERM, which libFuzzer takes as it
# takes SIGINT, again each second to what is left or was started meanwhile,
# SIGKILL after 10 s. A second argument 1 says that its first process has
# been waited for.
end_session() {
  local n=0 pids
  while pids=$(session_processes "$1" "${2:-0}") && [ -n "$pids" ]; do
    if [ $((n % 10)) -eq 0 ]; then
      # shellcheck disable=SC2086
      kill -s "$([ "$n" -lt 100 ] && echo TERM || echo KILL)" $pids 2>/dev/null
    fi
    sleep 0.1
    n=$((n + 1))
  done
  wait "$1" 2>/dev/null
}

# Stops the run on a signal: ends the target that runs and exits with the
# status given (the EXIT trap removes the folder of the run).
stop() {
  local job running
  trap '' HUP INT QUIT TERM
  # The target's session, also once the script has waited for its first
  # process and ends the rest.
  running=$(jobs -p)
  for job in $(printf '%s\n' "$session" "$running" | sort -u); do
    echo "fuzz.sh: SIG$1: stopping $target" >&2
    end_session "$job"
  done
  echo "fuzz.sh: stopped by SIG$1" >&2
  exit "$2"
}
for signal in HUP:129 INT:130 QUIT:131 TERM:143; do
  # shellcheck disable=SC2064 # the signal's name and status, now
  trap "stop ${signal%:*} ${signal#*:}" "${signal%:*}"
done

# Runs the command in the folder given, in a session of its own, and waits
# for it; its status in status. What it started and left running is ended
# with it.
run_target() {
  local dir=$1
  shift
  (cd "$dir" && exec setsid "$@") &
  session=$!
  wait "$session"
  status=$?
  end_session "$session" 1
  session=""
}

# Shows the fault reports in the workers' logs of the folder.
show_reports() {
  local log first
  for log in "$1"/fuzz-*.log; do
    [ -f "$log" ] || continue
    first=$(grep -n -m 1 -E '^==[0-9]+==|runtime error:|ERROR: libFuzzer|deadly signal' "$log" | cut -d: -f1)
    [ -n "$first" ] || continue
    echo "fuzz.sh: ---- ${log##*/} ----" >&2
    tail -n "+$first" "$log" | head -n 200 >&2
  done
}

failed=""
for target in $targets; do
  bin=$(wrapper "$target")
  work=$run/$target
  mkdir "$work"
  touch "$work/.start"
  if [ "$replay" -eq 1 ]; then
    # The inputs are named as the caller named them.
    run_target . "$bin" -timeout="$timeout" -rss_limit_mb=4096 -artifact_prefix="$out/$target-" "$@"
  else
    corpus=$root/tests/fuzz/corpus/$target
    # Inputs up to the corpus's largest (at least 64 KiB): libFuzzer would cut
    # longer seeds to the limit and fuzz only their start.
    largest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -n 1)
    max_len=$((largest > 65536 ? largest : 65536))
    mkdir -p "$out/$target"
    echo "fuzz.sh: $target for ${seconds} s (-max_len=$max_len -timeout=$timeout), new inputs in $out/$target"
    run_target "$work" "$bin" "$out/$target" "$corpus" -max_total_time="$seconds" -timeout="$timeout" \
      -rss_limit_mb=4096 -max_len="$max_len" -artifact_prefix="$out/$target-" -print_final_stats=1 "$@"
  fi
  # libFuzzer ends with status 72 when it caught SIGINT or SIGTERM; a signal it
  # does not catch (SIGKILL, SIGHUP, SIGQUIT; SIGTERM to the -jobs process)
  # kills it. Either way someone stopped it, and with it the run.
  interrupted=""
  case $status in
    72) interrupted="was interrupted" ;;
    129 | 130 | 131 | 137 | 143) interrupted="was ended by SIG$(kill -l $((status - 128)))" ;;
  esac
  faults=$(faults_since "$target" "$work/.start")
  if [ -n "$faults" ]; then
    show_reports "$work"
    echo "fuzz.sh: $target found faults:" >&2
    echo "$faults" | sed 's/^/  /' >&2
    failed="$failed $target"
  elif [ $status -ne 0 ] && [ -z "$interrupted" ]; then
    show_reports "$work"
    echo "fuzz.sh: $target stopped with status $status" >&2
    failed="$failed $target"
  fi
  rm -rf "$work" "$bin"
  if [ -n "$interrupted" ]; then
    echo "fuzz.sh: $target $interrupted; the run stops${failed:+ (faults or failures in:$failed)}" >&2
    exit 130
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz.sh: faults or failures in:$failed" >&2
  exit 1
fi
if [ "$replay" -eq 1 ]; then
  echo "fuzz.sh: $targets ran its inputs and wrote no fault file"
else
  echo "fuzz.sh: no fault found in: $targets"
fi
