#!/usr/bin/env python3
"""Prints, after a failed run of the suite, what went wrong in each failed test.

CTest's log of the last run (Testing/Temporary/LastTest.log of the build
folder) holds every test's whole output. A failed test's output runs to
thousands of lines, and a log that only keeps the head and tail of the run
loses the one line that says why. This digest comes last: for every test the
log does not call passed, its failed checks with their places, what the
sanitizers summed up, what the network namespace found left behind, its totals
and the last lines of its output.

Usage: test-digest.py LOG
"""

import re
import sys

HEADER = re.compile(r"^\d+/\d+ Testing: (\S+)\s*$")
# Lines that say why a test failed, whatever the test prints around them.
TELLING = re.compile(
    r"^(FAIL!|FAIL: |XPASS|QFATAL|   Loc: |   Actual|   Expected|Totals: )"
    r"|^==\d+==ERROR"
    r"|^SUMMARY: "
    r"|^==== sanitizer report"
    r"|runtime error:"
    r"|^sanitizer-check:"
    r"|^netns-exec:"
    r"|^  /tmp/"
    r"|Received signal"
    r"|Test timeout"
)
MAX_TELLING = 60
TAIL = 8
# Lines of output shown before each failed check: what the test printed on
# its way there.
LEAD = 12
FAILED_CHECK = re.compile(r"^(FAIL!|QFATAL)")


def sections(lines):
    """Yields (name, output lines, verdict lines) of each test in the log."""
    name = None
    body = []
    for line in lines:
        match = HEADER.match(line)
        if match:
            if name is not None:
                yield name, body
            name = match.group(1)
            body = []
        elif name is not None:
            body.append(line)
    if name is not None:
        yield name, body


def passed(body):
    """Whether CTest called the test passed, by its exit code or by a pattern."""
    return "Test Passed." in body or "Test Pass Reason:" in body


def digest(name, body):
    out = []
    try:
        start = body.index("Output:") + 2
    except ValueError:
        start = 0
    end = body.index("<end of output>") if "<end of output>" in body else len(body)
    output = body[start:end]
    verdict = [line for line in body[end + 1:]
               if line and not line.startswith(("---", '"', "End testing"))]
    telling = [line for line in output if TELLING.search(line)]
    out.append("==== %s: %s" % (name, "; ".join(verdict) or "no verdict"))
    if len(telling) > MAX_TELLING:
        skipped = len(telling) - MAX_TELLING
        telling = telling[:MAX_TELLING // 2] + ["[... %d more ...]" % skipped] + telling[-MAX_TELLING // 2:]
    out.extend(telling)
    for index, line in enumerate(output):
        if FAILED_CHECK.match(line):
            lead = output[max(0, index - LEAD):index]
            if lead:
                out.append("-- before %s" % line[:100])
                out.extend(lead)
    tail = [line for line in output[-TAIL:] if line not in telling]
    if tail:
        out.append("-- its last lines:")
        out.extend(tail)
    return out


def main(argv):
    if len(argv) != 2:
        print("usage: test-digest.py LOG", file=sys.stderr)
        return 2
    try:
        with open(argv[1], encoding="utf-8", errors="replace") as log:
            lines = log.read().splitlines()
    except OSError as error:
        print("test-digest: %s" % error, file=sys.stderr)
        return 1
    failed = [(name, body) for name, body in sections(lines) if not passed(body)]
    if not failed:
        return 0
    print()
    print("==== What failed, test by test (the whole output is in %s)" % argv[1])
    for name, body in failed:
        print("\n".join(digest(name, body)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
