#!/bin/sh
# Runs the leak probe through the sanitizer check as every test is run and
# passes only when the check fails it for the two leaks it makes: 200 bytes
# in a paint event and 300 bytes in a timer's handler. A suppression that
# hid either leak fails this case.
#
# Usage: expect-leaks.sh CHECK REPORT-FOLDER PROBE
[ $# -eq 3 ] || { echo "usage: expect-leaks.sh CHECK REPORT-FOLDER PROBE" >&2; exit 2; }
check=$1
reports=$2
probe=$3

"$check" "$reports" "$probe"
rc=$?
if [ "$rc" -eq 0 ]; then
  echo "expect-leaks: the check passed a program that leaks" >&2
  exit 1
fi

# One leak per report block: "Direct leak of N byte(s) ..." and its stack.
# The stack must hold a frame of the probe's handler, found by the function
# name the report gives it: with line tables the symboliser names it by its
# short name ("in paintEvent leakprobe.cpp:45"), from the symbol table alone
# by its full name ("in (anonymous namespace)::LeakProbe::paintEvent(QPaintEvent*)
# (leakprobe+0x8d47)"). A frame of Qt's own handler (QWidget::paintEvent) is
# not the probe's.
missing=0
for expected in "200 paintEvent" "300 timerTick"; do
  size=${expected%% *}
  site=${expected#* }
  if ! cat "$reports"/* 2>/dev/null | awk -v size="$size" -v site="$site" '
      /^(Direct|Indirect) leak of / { inblock = ($4 == size); next }
      /^$/ { inblock = 0 }
      inblock && $0 ~ ("^ *#[0-9]+ 0x[0-9a-f]+ in ((\\(anonymous namespace\\)::)?LeakProbe::)?" site "[( ]") { found = 1 }
      END { exit !found }'; then
    echo "expect-leaks: no report of the $size-byte leak in LeakProbe::$site" >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ] || exit 1
echo "expect-leaks: the check reported both leaks (exit status $rc)"
exit 0
