#!/usr/bin/env python3
"""Ends the engine program as a crash or a power cut would: SIGKILL to the Linux process that runs
it under wine, so that nothing in the engine gets to run on the way out.

Started by a program test from inside wine. Only a process of this wine prefix (WINEPREFIX, which
wine passes on) whose command line names exactly the given program is touched: the engine that
the test itself started, since one engine runs per prefix.

usage: kill_engine.py WINDOWS_PATH_OF_PROGRAM
The test sees the end through the process handle it holds; the exit status of this helper is
for a person running it by hand (0 killed, 1 no such process).
"""
import os
import signal
import sys
import time


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def engine_processes(program, prefix):
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        folder = os.path.join("/proc", name)
        args = read(os.path.join(folder, "cmdline")).split(b"\0")
        if not args or args[0].decode(errors="replace").lower() != program.lower():
            continue
        if b"WINEPREFIX=" + prefix.encode() not in read(os.path.join(folder, "environ")).split(b"\0"):
            continue
        found.append(int(name))
    return found


def ended(pid):
    stat = read("/proc/%d/stat" % pid)
    # A killed process that its parent has not reaped yet shows as a zombie.
    return not stat or stat[stat.rfind(b")") + 2:][:1] == b"Z"


def main():
    program = sys.argv[1]
    prefix = os.environ["WINEPREFIX"]
    pids = engine_processes(program, prefix)
    if len(pids) != 1:
        return 1
    os.kill(pids[0], signal.SIGKILL)
    for _ in range(500):
        if ended(pids[0]):
            return 0
        time.sleep(0.01)
    return 1


if __name__ == "__main__":
    sys.exit(main())
