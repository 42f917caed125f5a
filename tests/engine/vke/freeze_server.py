#!/usr/bin/env python3
"""Freezes the server process that writes a partial upload, as a server that hangs in the middle
of a transfer and keeps its connections, and thaws it again.

Started by a program test from inside wine, which cannot signal a Linux process. Only a process
that holds open a regular file below a folder named FOLDER, whose name holds NAME and is not NAME
itself (the partial file of NAME's upload), is touched: the server's session that writes the
test's own upload, whoever else uses the server.

usage: freeze_server.py freeze FOLDER NAME LIST_FILE
           SIGSTOP to those processes; their ids go into LIST_FILE, one a line, which appears
           whole once they are stopped (empty when none was found within the helper's limit).
       freeze_server.py thaw LIST_FILE DONE_FILE
           SIGCONT to the processes of LIST_FILE; DONE_FILE appears once they were sent it.
Wine gives a Linux program's exit code to no one: the files say what was done.
"""
import os
import signal
import stat
import sys
import time

# A session that is writing the file holds it all the time; the limit only ends a helper that
# was started too early.
FIND_LIMIT_S = 30


def writers(folder, name):
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        fds = os.path.join("/proc", pid, "fd")
        try:
            entries = os.listdir(fds)
        except OSError:
            continue
        for fd in entries:
            try:
                target = os.readlink(os.path.join(fds, fd))
                regular = stat.S_ISREG(os.stat(os.path.join(fds, fd)).st_mode)
            except OSError:
                continue
            base = os.path.basename(target)
            if regular and "/" + folder + "/" in target and name in base and base != name:
                found.append(int(pid))
                break
    return found


def write_whole(path, text):
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.rename(path + ".tmp", path)


def freeze(folder, name, list_file):
    end = time.monotonic() + FIND_LIMIT_S
    pids = writers(folder, name)
    while not pids and time.monotonic() < end:
        time.sleep(0.05)
        pids = writers(folder, name)
    for pid in pids:
        os.kill(pid, signal.SIGSTOP)
    write_whole(list_file, "".join("%d\n" % pid for pid in pids))


def thaw(list_file, done_file):
    with open(list_file) as f:
        for line in f:
            try:
                os.kill(int(line), signal.SIGCONT)
            except (ValueError, OSError):
                pass
    write_whole(done_file, "")


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "freeze":
        freeze(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 4 and sys.argv[1] == "thaw":
        thaw(sys.argv[2], sys.argv[3])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
