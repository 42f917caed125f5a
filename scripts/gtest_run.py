#!/usr/bin/env python3
"""Runs one ctest test of a GoogleTest program and checks that the program printed the end of
every case it holds: a program that ends (with 0 or not) before one of its cases started or
ended, or that ends with an error after all of them, fails the test; a run whose every case
skipped ends with SKIP_CODE, which the test takes as its skip.

  gtest_run.py COMMAND ... --gtest_filter=Suite.A:Suite.B

The cases are the names of the filter, which is the command's last argument. The program's
output passes through as it comes (a test that runs out of time keeps what it printed); the
road's own lines start with "[vk-run] " (scripts/test_results.py reads them).
"""
import fnmatch
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_results import NOTE, case_runs  # noqa: E402

SKIP_CODE = 77


def note(text):
    sys.stdout.write("%s%s\n" % (NOTE, text))


def run(command):
    """The program's exit code and output, passed on line by line."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    lines = []
    for line in iter(process.stdout.readline, b""):
        sys.stdout.buffer.write(line)
        sys.stdout.flush()
        lines.append(line.decode("utf-8", "replace").replace("\r", ""))
    return process.wait(), "".join(lines)


def unfinished(patterns, runs):
    """[(case or pattern, "did not end" or "never started")] of the cases the run holds."""
    ended = {name for name, verdict, _ in runs if verdict != "did not end"}
    started = {name for name, _, _ in runs}
    missing = []
    for pattern in patterns:
        if any(ch in pattern for ch in "*?"):
            if not any(fnmatch.fnmatchcase(name, pattern) for name in started):
                missing.append((pattern, "never started"))
            continue
        if pattern not in ended:
            missing.append((pattern, "did not end" if pattern in started else "never started"))
    return missing


def main(command):
    if not command or not command[-1].startswith("--gtest_filter="):
        raise SystemExit(__doc__)
    patterns = [p for p in command[-1].split("=", 1)[1].split(":") if p]
    started = time.monotonic()
    code, output = run(command)
    seconds = time.monotonic() - started
    sys.stdout.flush()
    runs = case_runs(output)
    missing = unfinished(patterns, runs)
    for case, state in missing:
        note("%s: %s" % (state, case))
    # How and when the program ended: a start that dies without a word under load says nothing
    # else about itself.
    ended = "was ended by signal %d" % -code if code < 0 else "ended with exit code %d" % code
    if code < 0:
        code = 128 - code
    if code != 0:
        if not missing and all(verdict != "failed" for _, verdict, _ in runs):
            note("failed: the program ended with exit code %d after its cases" % code)
        elif missing:
            note("failed: the program %s after %.1f s, before all of its cases had ended%s" %
                 (ended, seconds, "" if output.strip() else ", having printed nothing"))
        # A program's own exit code never reads as the skip.
        return 1 if code == SKIP_CODE else code
    if missing:
        note("failed: the program ended with exit code 0 before all of its cases had ended")
        return 1
    if any(verdict == "failed" for _, verdict, _ in runs):
        note("failed: a case failed, yet the program ended with exit code 0")
        return 1
    if runs and all(verdict == "skipped" for _, verdict, _ in runs):
        return SKIP_CODE
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
