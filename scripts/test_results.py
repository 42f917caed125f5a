#!/usr/bin/env python3
"""Reads the JUnit files that ctest writes (--output-junit).

  test_results.py silent FILE      the failed tests that printed nothing at all, one a line
  test_results.py printed FILE     the failed tests that printed something
  test_results.py summary FILE [REPEAT_FILE]
                                   "ctest: N passed, N failed", a repeated test counted by its repeat
"""
import sys
import xml.etree.ElementTree as ElementTree


def outcomes(path):
    """{name: (failed, printed anything)} of every test that ran or should have."""
    result = {}
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        status = case.get("status", "")
        if status == "disabled":
            continue
        failed = status != "run" or case.find("failure") is not None or case.find("error") is not None
        output = "".join((node.text or "") for node in case.findall("system-out"))
        result[case.get("name")] = (failed, output.strip() != "")
    return result


def main(argv):
    mode, path = argv[1], argv[2]
    tests = outcomes(path)
    if mode == "silent":
        print("\n".join(name for name, (failed, printed) in tests.items() if failed and not printed))
    elif mode == "printed":
        print("\n".join(name for name, (failed, printed) in tests.items() if failed and printed))
    elif mode == "summary":
        if len(argv) > 3:
            tests.update(outcomes(argv[3]))
        failed = sum(1 for failed, _ in tests.values() if failed)
        print("ctest: %d passed, %d failed" % (len(tests) - failed, failed))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
