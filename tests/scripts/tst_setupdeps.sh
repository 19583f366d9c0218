#!/bin/sh
# Checks of tools/setup-deps.sh (its path is the first argument) against a
# made-up package database: a user who cannot install what is missing is told
# which packages are missing and the command that installs them.
set -u
script=$(readlink -f -- "$1")
bash=$(command -v bash)
grep=$(command -v grep)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# A PATH of the made-up tools only: dpkg-query reports every package as
# installed but those named in MISSING, id reports the user FAKE_UID; sudo
# and apt-get are there only where a case puts them.
mkdir "$work/bin"
ln -s "$grep" "$work/bin/grep"
cat >"$work/bin/dpkg-query" <<'END'
#!/bin/sh
for p in $MISSING; do [ "$p" = "$3" ] && exit 1; done
printf 'install ok installed'
END
cat >"$work/bin/id" <<'END'
#!/bin/sh
echo "$FAKE_UID"
END
chmod +x "$work/bin/dpkg-query" "$work/bin/id"

run() { # MISSING FAKE_UID: runs the script, output into $work/out, its status in $status
  MISSING=$1 FAKE_UID=$2 PATH="$work/bin" "$bash" "$script" >"$work/out" 2>&1
  status=$?
}
says() { "$grep" -qF -- "$1" "$work/out" || fail "$2: the output lacks \"$1\": $(cat "$work/out")"; }

# Everything installed: nothing said, nothing run.
run "" 1000
[ "$status" -eq 0 ] || fail "all installed: exit status $status"
[ ! -s "$work/out" ] || fail "all installed: output $(cat "$work/out")"

# An ordinary user without sudo, two packages missing.
run "locales-all xvfb" 1000
[ "$status" -eq 1 ] || fail "no sudo: exit status $status, not 1"
says "missing: xvfb locales-all" "no sudo"
says "apt-get install -y --no-install-recommends xvfb locales-all" "no sudo"
if "$grep" -q "command not found" "$work/out"; then fail "no sudo: $(cat "$work/out")"; fi

# An ordinary user whom sudo refuses.
cat >"$work/bin/sudo" <<'END'
#!/bin/sh
echo "sudo: a password is required" >&2
exit 1
END
chmod +x "$work/bin/sudo"
run "locales-all" 1000
[ "$status" -eq 1 ] || fail "sudo refuses: exit status $status, not 1"
says "apt-get install -y --no-install-recommends locales-all" "sudo refuses"

# Root installs what is missing, and only that.
cat >"$work/bin/apt-get" <<'END'
#!/bin/sh
echo "apt-get $*" >>"$APT_LOG"
END
chmod +x "$work/bin/apt-get"
APT_LOG="$work/apt.log"
export APT_LOG
run "locales-all" 0
[ "$status" -eq 0 ] || fail "root: exit status $status: $(cat "$work/out")"
"$grep" -qx "apt-get install -y -q --no-install-recommends locales-all" "$APT_LOG" ||
  fail "root: apt-get ran as: $(cat "$APT_LOG")"

[ "$failed" -eq 0 ] && echo "PASS: tools/setup-deps.sh"
exit "$failed"
