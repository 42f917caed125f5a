#!/usr/bin/env python3
"""Reads the JUnit files that ctest writes (--output-junit).

  test_results.py repeatable FILE  the failed tests that ended as a wine start ends that dies
                                   under load (exit code 1 within 2 s, nothing printed), one a
                                   line: the only failures the road runs once more
  test_results.py first FILE NAME ...
                                   each named test with its first outcome, as the runner saw it:
                                   "NAME (first outcome: ...)"
  test_results.py verdict FILE [REPEAT_FILE NAME ...]
                                   exits 1 when a case failed, did not end or never started, or
                                   a test failed or could not run: the tests NAME ... as their
                                   repeats in REPEAT_FILE ended, every other test as it ended in
                                   FILE (a repeat stands only for the test it repeats, not for
                                   the set-up and clean-up tests that ctest ran with it)
  test_results.py summary FILE [REPEAT_FILE NAME ...]
                                   the skipped cases with their reasons, the disabled cases, each
                                   failed case by name, "ctest: N passed, N failed, N skipped"
                                   and last the GoogleTest cases the tests ran:
                                   "N passed, N failed, N skipped"

A ctest test may run several GoogleTest cases: their outcomes are read from its output, with the
lines of the runner (scripts/gtest_run.py) that name the cases the program never started. A
ctest test that runs no GoogleTest case (a script check) counts as one case of its own. Only a
skip that a test asked for (its skip exit code or its skip pattern) is a skip: a test that ctest
did not run (a set-up it needs failed, its program was not built) is a failure with ctest's
reason.
"""
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

CASE_STARTED = re.compile(r"^\[ RUN      \] (\S+)$", re.M)
CASE_ENDED = re.compile(r"^\[ +(OK|FAILED|SKIPPED) +\] (\S+?),?(?: where .*)? \(\d+ ms\)$", re.M)
# GoogleTest writes "file(line): Skipped" or "file:line: Skipped", then the reason, before the
# case's closing line.
SKIP_REASON = re.compile(r"^\S.*?[:)]:? Skipped\n(.*?)\n?\[  SKIPPED \]", re.M | re.S)
# The lines of the runner (scripts/gtest_run.py): a case the program never started, and why a
# run failed when no case says it.
NOTE = "[vk-run] "
NEVER_STARTED = re.compile(r"^\[vk-run\] never started: (\S+)$", re.M)
RUN_FAILED = re.compile(r"^\[vk-run\] failed: (.*)$", re.M)
# How a wine program ends when it dies at its start under load: exit code 1, at once, not a
# word. Any other end (another code, a signal, a hang, a slow or a printing end) says something
# about the code under test and is never run again.
SILENT_END = re.compile(r"^\[vk-run\] failed: the program ended with exit code (\d+) after (\d+\.\d) s, "
                        r"before all of its cases had ended, having printed nothing$", re.M)
WINE_START_EXIT_CODE = 1
# VK_WINE_START_SECONDS: how soon such an end comes (2 s; the road's own tests, whose stand-ins
# start slowly on a loaded machine, give more).
WINE_START_SECONDS = float(os.environ.get("VK_WINE_START_SECONDS", "2"))
NOTE_LINE = re.compile(r"^\[vk-run\] .*$\n?", re.M)
# The messages of the skips that a test asks for; ctest writes others for tests it did not run
# ("Fixture dependency failed", "Unable to find executable", ...).
ASKED_SKIP = re.compile(r"^(SKIP_RETURN_CODE=|SKIP_REGULAR_EXPRESSION_MATCHED)")


class Test:
    """One ctest test of a JUnit file: its name, outcome ("passed", "failed", "skipped" or
    "disabled"), output and, for a test that ctest did not run, ctest's reason."""

    def __init__(self, name, outcome, output, not_run=""):
        self.name, self.outcome, self.output, self.not_run = name, outcome, output, not_run

    @property
    def printed(self):
        """Whether the test printed something of its own (a test that ctest did not run has
        ctest's reason instead, and is not run again)."""
        return bool(self.not_run) or NOTE_LINE.sub("", self.output).strip() != ""

    @property
    def ended_as_a_dying_wine_start(self):
        """Whether the test failed as a wine start that dies under load ends, and nothing else."""
        found = SILENT_END.search(self.output)
        return (self.outcome == "failed" and not self.printed and found is not None and
                int(found.group(1)) == WINE_START_EXIT_CODE and float(found.group(2)) < WINE_START_SECONDS)

    @property
    def first_outcome(self):
        """How the test ended, in the runner's words or ctest's."""
        if self.not_run:
            return "not run: " + self.not_run
        found = RUN_FAILED.search(self.output)
        if found:
            return found.group(1)
        return self.outcome + ("" if self.printed else ", having printed nothing")


def outcome_of(case):
    """The outcome of a JUnit test case and, when ctest did not run it, ctest's reason."""
    status = case.get("status", "")
    if status == "disabled":
        return "disabled", ""
    if case.find("failure") is not None or case.find("error") is not None:
        return "failed", ""
    if status == "notrun":
        skipped = case.find("skipped")
        message = skipped.get("message", "") if skipped is not None else ""
        if skipped is not None and ASKED_SKIP.match(message):
            return "skipped", ""
        output = "".join((node.text or "") for node in case.findall("system-out")).strip()
        return "failed", output.splitlines()[0] if output else message or "ctest did not run it"
    return ("passed", "") if status == "run" else ("failed", "")


def tests_of(path):
    """Every test of a JUnit file in its order, none merged with another of the same name."""
    tests = []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        outcome, not_run = outcome_of(case)
        output = "".join((node.text or "") for node in case.findall("system-out"))
        if outcome == "disabled" or not_run:
            # ctest's own words, not the test's.
            output = ""
        tests.append(Test(case.get("name"), outcome, output, not_run))
    return tests


def with_repeats(tests, repeats, names):
    """The tests with each repeated one (of the names) replaced by its repeat: the n-th test of
    a name by the n-th repeat of that name, so that a repeat never stands for another test, nor
    a set-up or clean-up test that ctest ran with a repeat for the first run's outcome."""
    pending = {}
    for repeat in repeats:
        if repeat.name in names:
            pending.setdefault(repeat.name, []).append(repeat)
    merged = []
    for test in tests:
        waiting = pending.get(test.name)
        merged.append(waiting.pop(0) if waiting else test)
    return merged


def case_runs(output):
    """[(GoogleTest case, "passed", "failed", "skipped", "did not end" or "never started", skip
    reason)] of one test's output."""
    verdicts = {name: "did not end" for name in CASE_STARTED.findall(output)}
    for verdict, name in CASE_ENDED.findall(output):
        verdicts[name] = {"OK": "passed", "FAILED": "failed", "SKIPPED": "skipped"}[verdict]
    for name in NEVER_STARTED.findall(output):
        verdicts.setdefault(name, "never started")
    reasons = {}
    for block in re.split(r"^(?=\[ RUN      \] )", output, flags=re.M):
        started = CASE_STARTED.match(block)
        found = SKIP_REASON.search(block)
        if started and found:
            reasons[started.group(1)] = " ".join(found.group(1).split())
    return [(name, verdict, reasons.get(name, "")) for name, verdict in verdicts.items()]


def why_failed(test, default):
    """Why a failed test failed when none of its cases says it."""
    if test.not_run:
        return "not run: " + test.not_run
    found = RUN_FAILED.search(test.output)
    return found.group(1) if found else default


def summary_counts(tests):
    """{"passed": N, "failed": N, "skipped": N} of the cases, and the lines naming the skipped,
    disabled and failed ones."""
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    skipped, disabled, failed = [], [], []
    for test in tests:
        if test.outcome == "disabled":
            disabled.append("  %s" % test.name)
            continue
        runs = case_runs(test.output)
        if not runs:
            # A script check, a test that ctest did not run, or a program that ended before its
            # first case.
            counts[test.outcome] += 1
            if test.outcome == "failed":
                failed.append("  %s (%s)" % (test.name, why_failed(test, "no case named in its output")))
            elif test.outcome == "skipped":
                skipped.append("  %s" % test.name)
            continue
        for case, verdict, reason in runs:
            counts["skipped" if verdict == "skipped" else "passed" if verdict == "passed" else "failed"] += 1
            if verdict == "skipped":
                skipped.append("  %s (%s, in %s)" % (case, reason or "no reason given", test.name))
            elif verdict != "passed":
                failed.append("  %s (%s, in %s)" % (case, verdict, test.name))
        if test.outcome == "failed" and all(verdict in ("passed", "skipped") for _, verdict, _ in runs):
            counts["failed"] += 1
            failed.append("  %s (%s)" % (test.name, why_failed(test, "failed, no failed case named in its output")))
    lines = []
    for title, names in (("Skipped", skipped), ("Disabled", disabled), ("Failed", failed)):
        if names:
            lines.append("%s (%d):" % (title, len(names)))
            lines += names
    return counts, lines


def summary(tests):
    counts, lines = summary_counts(tests)
    ran = [test for test in tests if test.outcome != "disabled"]
    lines.append("ctest: %d passed, %d failed, %d skipped" %
                 tuple(sum(1 for test in ran if test.outcome == kind) for kind in ("passed", "failed", "skipped")))
    lines.append("%d passed, %d failed, %d skipped" % (counts["passed"], counts["failed"], counts["skipped"]))
    return "\n".join(lines)


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__)
    mode, path = argv[1], argv[2]
    tests = tests_of(path)
    if mode in ("verdict", "summary") and len(argv) > 3:
        if len(argv) < 5:
            raise SystemExit("%s: name the repeated tests after the file of their repeats" % mode)
        tests = with_repeats(tests, tests_of(argv[3]), set(argv[4:]))
    if mode == "repeatable":
        print("\n".join(test.name for test in tests if test.ended_as_a_dying_wine_start))
    elif mode == "first":
        names = argv[3:]
        for name in names:
            for test in tests:
                if test.name == name:
                    print("  %s (first outcome: %s)" % (name, test.first_outcome))
    elif mode == "verdict":
        # The summary's count decides: a case that failed, did not end or never started fails
        # the run whatever its program's exit code said, and so does a test that failed or
        # could not run.
        sys.exit(1 if summary_counts(tests)[0]["failed"] else 0)
    elif mode == "summary":
        print(summary(tests))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
