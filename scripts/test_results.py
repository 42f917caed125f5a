#!/usr/bin/env python3
"""Reads the JUnit files that ctest writes (--output-junit).

  test_results.py silent FILE      the failed tests that printed nothing at all, one a line
  test_results.py printed FILE     the failed tests that printed something
  test_results.py verdict FILE [REPEAT_FILE]
                                   exits 1 when a test failed: in its repeat when it was
                                   repeated, otherwise in the first run (a repeat stands only
                                   for the test it repeats)
  test_results.py summary FILE [REPEAT_FILE]
                                   the skipped cases with their reasons, the disabled cases, each
                                   failed case by name, "ctest: N passed, N failed, N skipped"
                                   and last the GoogleTest cases the tests ran:
                                   "N passed, N failed, N skipped"

A ctest test may run several GoogleTest cases: their outcomes are read from its output. A ctest
test that runs no GoogleTest case (a script check) counts as one case of its own.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

CASE_STARTED = re.compile(r"^\[ RUN      \] (\S+)$", re.M)
CASE_ENDED = re.compile(r"^\[ +(OK|FAILED|SKIPPED) +\] (\S+?),?(?: where .*)? \(\d+ ms\)$", re.M)
# GoogleTest writes "file(line): Skipped" or "file:line: Skipped", then the reason, before the
# case's closing line.
SKIP_REASON = re.compile(r"^\S.*?[:)]:? Skipped\n(.*?)\n?\[  SKIPPED \]", re.M | re.S)


class Test:
    """One ctest test of a JUnit file: its name, outcome ("passed", "failed", "skipped" or
    "disabled") and output."""

    def __init__(self, name, outcome, output):
        self.name, self.outcome, self.output = name, outcome, output

    @property
    def printed(self):
        return self.output.strip() != ""


def outcome_of(case):
    status = case.get("status", "")
    if status == "disabled":
        return "disabled"
    if case.find("failure") is not None or case.find("error") is not None:
        return "failed"
    if status == "notrun" and case.find("skipped") is not None:
        return "skipped"
    return "passed" if status == "run" else "failed"


def tests_of(path):
    """Every test of a JUnit file in its order, none merged with another of the same name."""
    tests = []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        output = "".join((node.text or "") for node in case.findall("system-out"))
        if outcome_of(case) == "disabled":
            output = ""
        tests.append(Test(case.get("name"), outcome_of(case), output))
    return tests


def with_repeats(tests, repeats):
    """The tests with each repeated one replaced by its repeat: the n-th test of a name by the
    n-th repeat of that name, so that a repeat never stands for another test."""
    pending = {}
    for repeat in repeats:
        pending.setdefault(repeat.name, []).append(repeat)
    merged = []
    for test in tests:
        waiting = pending.get(test.name)
        merged.append(waiting.pop(0) if waiting else test)
    return merged


def case_runs(output):
    """[(GoogleTest case, "passed", "failed", "skipped" or "did not end", skip reason)] of one
    test's output."""
    verdicts = {name: "did not end" for name in CASE_STARTED.findall(output)}
    for verdict, name in CASE_ENDED.findall(output):
        verdicts[name] = {"OK": "passed", "FAILED": "failed", "SKIPPED": "skipped"}[verdict]
    reasons = {}
    for block in re.split(r"^(?=\[ RUN      \] )", output, flags=re.M):
        started = CASE_STARTED.match(block)
        found = SKIP_REASON.search(block)
        if started and found:
            reasons[started.group(1)] = " ".join(found.group(1).split())
    return [(name, verdict, reasons.get(name, "")) for name, verdict in verdicts.items()]


def summary(tests):
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    skipped, disabled, failed = [], [], []
    for test in tests:
        if test.outcome == "disabled":
            disabled.append("  %s" % test.name)
            continue
        runs = case_runs(test.output)
        if not runs:
            # A script check, or a program that ended before its first case.
            counts[test.outcome] += 1
            if test.outcome == "failed":
                failed.append("  %s (no case named in its output)" % test.name)
            elif test.outcome == "skipped":
                skipped.append("  %s" % test.name)
            continue
        for case, verdict, reason in runs:
            counts["failed" if verdict == "did not end" else verdict] += 1
            if verdict == "skipped":
                skipped.append("  %s (%s, in %s)" % (case, reason or "no reason given", test.name))
            elif verdict != "passed":
                failed.append("  %s (%s, in %s)" % (case, verdict, test.name))
        if test.outcome == "failed" and all(verdict != "failed" and verdict != "did not end"
                                            for _, verdict, _ in runs):
            counts["failed"] += 1
            failed.append("  %s (failed, no failed case named in its output)" % test.name)
    lines = []
    for title, names in (("Skipped", skipped), ("Disabled", disabled), ("Failed", failed)):
        if names:
            lines.append("%s (%d):" % (title, len(names)))
            lines += names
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
        tests = with_repeats(tests, tests_of(argv[3]))
    if mode == "silent":
        print("\n".join(test.name for test in tests if test.outcome == "failed" and not test.printed))
    elif mode == "printed":
        print("\n".join(test.name for test in tests if test.outcome == "failed" and test.printed))
    elif mode == "verdict":
        sys.exit(1 if any(test.outcome == "failed" for test in tests) else 0)
    elif mode == "summary":
        print(summary(tests))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
