#!/bin/sh
# Checks of tools/netns-exec.sh (its path is the first argument), run in a
# mount namespace of their own whose /tmp is a fresh tmpfs of mode 1777, as
# /tmp is on any machine: the script leaves the caller's folders as they
# were, gives the command a runtime folder of its own and, with
# --private-tmp, a /tmp of its own whose leftovers fail the run and a folder
# for mounts in a mount namespace of its own.
# Exit 77 (skipped) where no mount namespace can be made.
set -u
script=$(readlink -f -- "$1")

if [ "${TST_NETNSEXEC_INSIDE:-}" != 1 ]; then
  case "$script/$(pwd)/" in
    /tmp/*|*//tmp/*) echo "SKIP: the project lies under /tmp, which these checks replace"; exit 77 ;;
  esac
  if [ "$(id -u)" -eq 0 ]; then flags=-m; else flags=-rm; fi
  if ! unshare $flags true 2>/dev/null; then
    echo "SKIP: no mount namespace can be made here (unshare $flags)"
    exit 77
  fi
  TST_NETNSEXEC_INSIDE=1 exec unshare $flags -- sh "$0" "$@"
fi

mount -t tmpfs -o mode=1777 tst-netnsexec /tmp || { echo "FAIL: cannot mount a tmpfs on /tmp"; exit 1; }
unset XDG_RUNTIME_DIR TMPDIR
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# The usual root shell: XDG_RUNTIME_DIR unset.
"$script" true || fail "netns-exec.sh true exited with $?"
mode=$(stat -c %a /tmp)
[ "$mode" = 1777 ] || fail "/tmp is mode $mode after netns-exec.sh true, not 1777"
[ -z "$(ls -A /tmp)" ] || fail "left in /tmp: $(ls -A /tmp | tr '\n' ' ')"

# The command's runtime folder is fresh, the user's own and closed to others;
# the caller's folder keeps its mode.
mkdir -m 755 /tmp/callers-run
seen=$(XDG_RUNTIME_DIR=/tmp/callers-run "$script" sh -c 'echo "$XDG_RUNTIME_DIR $(stat -c "%a %u" "$XDG_RUNTIME_DIR")"')
set -- $seen
[ "${1:-}" != /tmp/callers-run ] || fail "the command got the caller's runtime folder"
[ "${2:-}" = 700 ] && [ "${3:-}" = "$(id -u)" ] || fail "runtime folder: '$seen', expected mode 700 and owner $(id -u)"
[ ! -e "${1:-/nonexistent}" ] || fail "the runtime folder $1 was not removed"
mode=$(stat -c %a /tmp/callers-run)
[ "$mode" = 755 ] || fail "the caller's runtime folder is mode $mode, not 755"
rmdir /tmp/callers-run

# --private-tmp: an empty /tmp of the command's own; what it leaves fails the
# run and is named, and none of it reaches the caller's /tmp.
touch /tmp/callers-file
out=$("$script" --private-tmp sh -c 'ls -A /tmp | grep -v "^netns-exec-run\."; touch /tmp/forgotten' 2>&1)
rc=$?
[ "$rc" -eq 1 ] || fail "a leftover in the private /tmp gave exit code $rc, not 1"
case "$out" in *callers-file*) fail "the command saw the caller's /tmp: $out" ;; esac
case "$out" in *"/tmp/forgotten"*) ;; *) fail "the leftover is not named: $out" ;; esac
[ ! -e /tmp/forgotten ] || fail "the command's file reached the caller's /tmp"
rm /tmp/callers-file
"$script" --private-tmp sh -c 'echo x >/tmp/scratch && rm /tmp/scratch && mkdir /tmp/.X11-unix' ||
  fail "a command that cleaned up failed the run"
"$script" --private-tmp sh -c 'exit 3'
rc=$?
[ "$rc" -eq 3 ] || fail "the command's exit code 3 came back as $rc"
[ -z "$(ls -A /tmp)" ] || fail "left in /tmp: $(ls -A /tmp | tr '\n' ' ')"

# --private-tmp also where /tmp stays the real one (TMPDIR under /tmp): a
# folder for mounts of the command's own (TAVIX_PRIVATE_MOUNTS), a tmpfs in a
# mount namespace of its own; what the command mounts there never reaches the
# caller and goes with the command, also when the command leaves it mounted.
mkdir /tmp/tmpdir-under-tmp
for tmpdir in "" /tmp/tmpdir-under-tmp; do
  seen=$(TMPDIR=$tmpdir "$script" --private-tmp sh -c '
    d=${TAVIX_PRIVATE_MOUNTS:-}
    [ -n "$d" ] && [ -d "$d" ] || { echo "no folder for mounts: \"$d\""; exit 1; }
    awk -v d="$d" "\$5 == d && / - tmpfs netns-exec-mounts /" /proc/self/mountinfo | grep -q . ||
      { echo "$d is not the tmpfs netns-exec-mounts"; exit 1; }
    mkdir "$d/inner" && mount -t tmpfs tst-netnsexec-inner "$d/inner" || { echo "cannot mount below $d"; exit 1; }
    echo "$d"' 2>&1)
  rc=$?
  [ "$rc" -eq 0 ] || fail "TMPDIR='$tmpdir': $seen (exit code $rc)"
  # (the test command gives this script a folder for mounts of its own too)
  ! awk -v d="$seen" '$5 == d || / - tmpfs tst-netnsexec-inner /' /proc/self/mountinfo | grep -q . ||
    fail "TMPDIR='$tmpdir': the command's mounts reached the caller"
  [ -z "$seen" ] || [ ! -e "$seen" ] || fail "TMPDIR='$tmpdir': the folder for mounts $seen was not removed"
done
[ -z "$(ls -A /tmp/tmpdir-under-tmp)" ] || fail "left in TMPDIR: $(ls -A /tmp/tmpdir-under-tmp | tr '\n' ' ')"
rmdir /tmp/tmpdir-under-tmp

[ "$failed" -eq 0 ] && echo "netns-exec.sh: all checks passed"
exit $failed
