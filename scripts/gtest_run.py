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
import select
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_results import NOTE, case_runs  # noqa: E402

SKIP_CODE = 77


def note(text):
    sys.stdout.write("%s%s\n" % (NOTE, text))


def run(command):
    """The program's exit code and output, passed on line by line. The output ends with the
    program: a process that it started may keep the output open long after it (wine's desktop
    process, which the first program of a prefix to make a window starts, lives as long as any
    program of the prefix), and all that the program wrote is in the pipe once it has ended."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = process.stdout.fileno()
    ended_read, ended_write = os.pipe()

    def tell_end():
        process.wait()
        os.write(ended_write, b"x")

    ender = threading.Thread(target=tell_end, daemon=True)
    ender.start()
    lines = []
    pending = b""

    def take(data):
        nonlocal pending
        pending += data
        *whole, pending = pending.split(b"\n")
        for line in whole:
            sys.stdout.buffer.write(line + b"\n")
            lines.append(line.decode("utf-8", "replace").replace("\r", "") + "\n")
        sys.stdout.flush()

    ended = False
    while True:
        readable, _, _ = select.select([output, ended_read], [], [], 0 if ended else None)
        if output in readable:
            data = os.read(output, 65536)
            if not data:
                break
            take(data)
        elif ended:
            break
        if ended_read in readable:
            ended = True
    if pending:
        take(b"\n")
    ender.join()
    os.close(ended_read)
    os.close(ended_write)
    process.stdout.close()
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
