#!/bin/sh
# Runs a command in a private network namespace that holds only loopback, with
# multicast routed over lo: nothing the command sends can leave this machine.
# Inside an existing namespace of the same kind this nests (each test gets its own).
#
# The command gets a runtime folder of its own (XDG_RUNTIME_DIR), made fresh
# with mktemp and removed when it ends; no folder of the caller changes its
# mode or owner.
#
# With --private-tmp (the test command runs every test so) the command also
# gets a /tmp of its own, empty at the start and gone at the end: whatever it
# leaves there is listed and fails the run. When the command, the working
# folder, TMPDIR or the project's trees lie under /tmp, /tmp cannot be replaced; the
# command then sees the real one and nothing is checked.
#
# With --private-tmp the command always runs in a mount namespace of its own,
# also where /tmp is the real one, and TAVIX_PRIVATE_MOUNTS names a folder in
# its runtime folder that holds a tmpfs of that namespace ("netns-exec-mounts"):
# what the command mounts below it is seen by the command alone and goes with
# it (the tests' SmallDisk mounts there).
#
# Usage: netns-exec.sh [--private-tmp] CMD [ARG...]

# iproute2, nftables and util-linux keep some of their tools in sbin, which
# an ordinary user's PATH lacks.
for dir in /usr/sbin /sbin; do
  case ":$PATH:" in *":$dir:"*) ;; *) PATH="$PATH:$dir" ;; esac
done
export PATH

private_tmp=0
private_mounts=0
if [ "${1:-}" = "--private-tmp" ]; then
  private_tmp=1
  private_mounts=1
  shift
fi
[ $# -gt 0 ] || { echo "usage: netns-exec.sh [--private-tmp] CMD [ARG...]" >&2; exit 2; }

under_tmp() {
  [ -n "$1" ] || return 1
  case "$(readlink -f -- "$1" 2>/dev/null || echo "$1")/" in
    /tmp/*) return 0 ;;
  esac
  return 1
}
if [ "$private_tmp" -eq 1 ]; then
  for p in "$(pwd)" "$(dirname -- "$0")" "$(command -v "$1" 2>/dev/null)" \
           "${TAVIX_SOURCE_DIR:-}" "${TAVIX_BINARY_DIR:-}" "${TMPDIR:-}"; do
    if under_tmp "$p"; then
      private_tmp=0
      break
    fi
  done
fi

if [ "$(id -u)" -eq 0 ]; then
  flags="-n"
else
  flags="-rn"
fi
[ "$private_mounts" -eq 1 ] && flags="$flags -m"
[ -z "${HOME:-}" ] || mkdir -p "$HOME" 2>/dev/null

exec unshare $flags -- sh -c '
private_tmp=$1
private_mounts=$2
shift 2
ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo || exit 1
if [ "$private_tmp" -eq 1 ]; then
  # unshare -m made the mounts private: this tmpfs is seen by the command only.
  mount -t tmpfs -o mode=1777,nosuid,nodev netns-exec-tmp /tmp || exit 1
fi
run=$(mktemp -d "${TMPDIR:-/tmp}/netns-exec-run.XXXXXX") || exit 1
mounts=
cleanup() {
  # A lazy unmount also takes whatever the command left mounted below.
  [ -z "$mounts" ] || umount -l "$mounts" 2>/dev/null
  mounts=
  rm -rf "$run"
}
trap cleanup EXIT
trap "exit 129" HUP
trap "exit 130" INT
trap "exit 143" TERM
if [ "$private_mounts" -eq 1 ]; then
  # In the mount namespace of unshare -m, whose mounts are private: neither
  # this tmpfs nor anything mounted below it reaches another namespace.
  mkdir -m 700 "$run/mounts" &&
    mount -t tmpfs -o mode=0700,size=1m,nosuid,nodev netns-exec-mounts "$run/mounts" || exit 1
  mounts=$run/mounts
  export TAVIX_PRIVATE_MOUNTS="$mounts"
fi
XDG_RUNTIME_DIR=$run "$@"
rc=$?
cleanup
if [ "$private_tmp" -eq 1 ]; then
  # xvfb-run stops its X server without waiting for it: give the server up
  # to five seconds to exit and remove its lock and socket.
  for lock in /tmp/.X*-lock; do
    [ -f "$lock" ] || continue
    pid=$(tr -dc 0-9 <"$lock")
    n=0
    while [ -n "$pid" ] && [ "$n" -lt 50 ] && kill -0 "$pid" 2>/dev/null; do
      sleep 0.1
      n=$((n + 1))
    done
  done
  # The X server keeps its socket folder; anything else is a leftover.
  left=$(cd /tmp && { find . -mindepth 1 -maxdepth 1 ! -name .X11-unix; find ./.X11-unix -mindepth 1 2>/dev/null; })
  if [ -n "$left" ]; then
    echo "netns-exec: the command left in /tmp:" >&2
    echo "$left" | sed "s|^\./|  /tmp/|" >&2
    [ "$rc" -ne 0 ] || rc=1
  fi
fi
exit $rc
' netns-exec "$private_tmp" "$private_mounts" "$@"
