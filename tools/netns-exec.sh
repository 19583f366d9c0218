#!/bin/sh
# Runs a command in a private network namespace that holds only loopback, with
# multicast routed over lo: nothing the command sends can leave this machine.
# Inside an existing namespace of the same kind this nests (each test gets its own).
# Usage: netns-exec.sh CMD [ARG...]
[ $# -gt 0 ] || { echo "usage: netns-exec.sh CMD [ARG...]" >&2; exit 2; }
if [ "$(id -u)" -eq 0 ]; then
  flags="-n"
else
  flags="-rn"
fi
mkdir -p "${HOME:-/tmp}" "${XDG_RUNTIME_DIR:-/tmp}" 2>/dev/null
chmod 700 "${XDG_RUNTIME_DIR:-/tmp}" 2>/dev/null
exec unshare $flags -- sh -c 'ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo && exec "$@"' netns-exec "$@"
