#!/usr/bin/env python3
"""Reads the JUnit files that ctest writes (--output-junit).

  test_results.py silent FILE      the failed tests that printed nothing at all, one a line
  test_results.py printed FILE     the failed tests that printed something
  test_results.py summary FILE [REPEAT_FILE]
                                   "ctest: N passed, N failed" and the same for the GoogleTest
                                   cases the tests ran, then each failed case by name; a
                                   repeated test counted by its repeat

A ctest test may run several GoogleTest cases: their outcomes are read from its output.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

CASE_STARTED = re.compile(r"^\[ RUN      \] (\S+)$", re.M)
CASE_ENDED = re.compile(r"^\[ +(OK|FAILED|SKIPPED) +\] (\S+?),?(?: where .*)? \(\d+ ms\)$", re.M)


def outcomes(path):
    """{name: (failed, printed anything, output)} of every test that ran or should have."""
    result = {}
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        status = case.get("status", "")
        if status == "disabled":
            continue
        failed = status != "run" or case.find("failure") is not None or case.find("error") is not None
        output = "".join((node.text or "") for node in case.findall("system-out"))
        result[case.get("name")] = (failed, output.strip() != "", output)
    return result


def cases_of(output):
    """{GoogleTest case: "passed", "failed" or "did not end"} of one test's output."""
    cases = {name: "did not end" for name in CASE_STARTED.findall(output)}
    for verdict, name in CASE_ENDED.findall(output):
        cases[name] = "failed" if verdict == "FAILED" else "passed"
    return cases


def summary(tests):
    failed = sum(1 for failed, _, _ in tests.values() if failed)
    lines = ["ctest: %d passed, %d failed" % (len(tests) - failed, failed)]
    passed_cases, failed_cases = 0, []
    for name, (test_failed, _, output) in sorted(tests.items()):
        cases = cases_of(output)
        passed_cases += sum(1 for verdict in cases.values() if verdict == "passed")
        failed_cases += ["  %s (%s, in %s)" % (case, verdict, name)
                         for case, verdict in cases.items() if verdict != "passed"]
        if test_failed and all(verdict == "passed" for verdict in cases.values()):
            failed_cases.append("  %s (no failed case named in its output)" % name)
    lines.append("cases: %d passed, %d failed" % (passed_cases, len(failed_cases)))
    if failed_cases:
        lines.append("Failed:")
        lines += failed_cases
    return "\n".join(lines)


def main(argv):
    mode, path = argv[1], argv[2]
    tests = outcomes(path)
    if mode == "silent":
        print("\n".join(name for name, (failed, printed, _) in tests.items() if failed and not printed))
    elif mode == "printed":
        print("\n".join(name for name, (failed, printed, _) in tests.items() if failed and printed))
    elif mode == "summary":
        if len(argv) > 3:
            tests.update(outcomes(argv[3]))
        print(summary(tests))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
