#!/usr/bin/env python3
"""The test road hides no failure: a ctest name made twice stops ctest with both places named,
a failed test stays failed whatever another test's repeat did, only a wine start that died under
load (exit code 1 within 2 s, nothing printed) runs once more, listed with its first outcome, and a
program that exits with another code, aborts, crashes or hangs before printing fails the run even
though it would pass a second time; skipped cases are counted as
skips with their reasons and every disabled case is listed; a test that could not run, a case
that never ran or did not end, and a program that crashed after its cases are failures, and the
road's exit code follows them; a list of cases that a silent start left empty is asked for
again, and a program that lists no case at all fails the run by its name; ctest's own repeats,
which report only a test's last try, are refused. A scratch project runs the road's own CMake files
(cmake/VkTesting.cmake, cmake/VkGtestRuns.cmake) and scripts (scripts/ctest-run.sh) on
stand-in GoogleTest programs: files that list their cases, run by a stand-in executor, and
stand-in set-up and clean-up scripts.

  test_road_test.py SOURCE_ROOT [TEST ...]
"""
import concurrent.futures
import os
import signal
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest
from xml.etree import ElementTree

ROOT = os.path.abspath(sys.argv[1])
RESULTS = os.path.join(ROOT, "scripts", "test_results.py")
ROAD = os.path.join(ROOT, "scripts", "ctest-run.sh")

# Runs a stand-in program: a file that lists its suites and cases as --gtest_list_tests does.
# A case's name says what it does: Fails..., Skips..., DiesSilently... (nothing printed unless
# VK_ROAD_ALIVE is set), KilledSilently... (nothing printed, the program ends by SIGKILL),
# StartsDeadOnce... (the program's first run with it prints nothing and
# ends with 3), the first run of a program with one of these prints nothing and then:
# StartsAsWineDiesOnce... ends with 1 at once, EndsSlowlyOnce... ends with 1 after 2.5 s,
# AbortsOnce... aborts (SIGABRT), SegfaultsOnce... crashes (SIGSEGV), HangsOnce... waits until
# its runner has gone; DiesAsWineDoes... (nothing printed, ends with 1, unless VK_ROAD_ALIVE is
# set), EndsEarly... (the program ends with 0 in the middle of it), Crashes... (ends
# with 3 in the middle of it), SkipsThenCrashes... (skips, then the program ends with 3),
# Vanishes... (listed, but the program no longer holds it), FailsOnce... (fails the first time
# it runs, passes after), LeavesAHelper... (starts a process that holds the program's output open
# until the file CASE.release exists, its process id in CASE.helper), anything else passes. A program with a suite ListedAfterSilentStart...
# prints nothing and ends with 1 the first time it is asked for its list, one with a suite
# ListedAfterQuietStart... prints nothing and ends with 0.
EXECUTOR = r'''#!PYTHON
import fnmatch, os, signal, subprocess, sys, time
program, argument = sys.argv[1], sys.argv[2]
listing = open(program).read()
if argument == "--gtest_list_tests":
    for suite, code in (("ListedAfterSilentStart", 1), ("ListedAfterQuietStart", 0)):
        if suite in listing and not os.path.exists(program + ".listed"):
            open(program + ".listed", "w").close()
            sys.exit(code)
    sys.stdout.write(listing)
    sys.exit(0)
cases, suite = [], ""
for line in listing.splitlines():
    if line.startswith("  "):
        cases.append(suite + line.strip())
    elif line.strip():
        suite = line.strip()
patterns = argument.split("=", 1)[1].split(":")
chosen = [case for case in cases
          if "DISABLED_" not in case and any(fnmatch.fnmatchcase(case, p) for p in patterns)]
if any(".DiesSilently" in case for case in chosen) and not os.environ.get("VK_ROAD_ALIVE"):
    sys.exit(3)
if any(".DiesAsWineDoes" in case for case in chosen) and not os.environ.get("VK_ROAD_ALIVE"):
    sys.exit(1)
for case in chosen:
    name = case.split(".", 1)[1]
    once = [kind for kind in ("StartsAsWineDiesOnce", "EndsSlowlyOnce", "AbortsOnce", "SegfaultsOnce", "HangsOnce")
            if name.startswith(kind)]
    if once and not os.path.exists(case + ".ended"):
        open(case + ".ended", "w").close()
        if once[0] == "StartsAsWineDiesOnce":
            sys.exit(1)
        if once[0] == "EndsSlowlyOnce":
            time.sleep(2.5)
            sys.exit(1)
        if once[0] == "AbortsOnce":
            os.abort()
        if once[0] == "SegfaultsOnce":
            os.kill(os.getpid(), signal.SIGSEGV)
        runner = os.getppid()
        while os.getppid() == runner:
            time.sleep(0.1)
        sys.exit(0)
if any(".KilledSilently" in case for case in chosen):
    os.kill(os.getpid(), signal.SIGKILL)
for case in chosen:
    if ".StartsDeadOnce" in case and not os.path.exists(case + ".died"):
        open(case + ".died", "w").close()
        sys.exit(3)
chosen = [case for case in chosen if ".Vanishes" not in case]
HELPER = "import os, sys, time\nwhile not os.path.exists(sys.argv[1]):\n    time.sleep(0.05)\n"
if not chosen:
    print("[==========] 0 tests from 0 test suites ran. (0 ms total)")
failed = False
for case in chosen:
    print("[ RUN      ] " + case)
    sys.stdout.flush()
    name = case.split(".", 1)[1]
    if name.startswith("EndsEarly"):
        sys.exit(0)
    elif name.startswith("Crashes"):
        sys.exit(3)
    elif name.startswith("SkipsThenCrashes"):
        print("x.cpp(2): Skipped\nno server on this machine\n")
        print("[  SKIPPED ] %s (0 ms)" % case)
        sys.exit(3)
    elif name.startswith("FailsOnce") and os.path.exists(case + ".failed"):
        print("[       OK ] %s (0 ms)" % case)
    elif name.startswith("LeavesAHelper"):
        helper = subprocess.Popen([sys.executable, "-c", HELPER, case + ".release"])
        open(case + ".helper", "w").write(str(helper.pid))
        print("[       OK ] %s (0 ms)" % case)
    elif name.startswith("Fails"):
        open(case + ".failed", "w").close()
        print("x.cpp(1): error: Value of: answer\n  Actual: false")
        print("[  FAILED  ] %s (0 ms)" % case)
        failed = True
    elif name.startswith("Skips"):
        print("x.cpp(2): Skipped\nno server for %s on this machine\n" % name)
        print("[  SKIPPED ] %s (0 ms)" % case)
    else:
        print("[       OK ] %s (0 ms)" % case)
sys.exit(1 if failed else 0)
'''


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as file:
        file.write(textwrap.dedent(text))


class ScratchProject:
    """A CMake project of stand-in test programs, one folder each, and plain ctest tests."""

    def __init__(self, test):
        self.folder = tempfile.mkdtemp(prefix="vk-road-")
        test.addCleanup(shutil.rmtree, self.folder, True)
        self.build = os.path.join(self.folder, "build")
        self.executor = os.path.join(self.folder, "executor.py")
        write(self.executor, EXECUTOR.replace("PYTHON", sys.executable, 1))
        os.chmod(self.executor, 0o755)
        self.folders = []

    def add_program(self, folder, program, listing, source=None, fixture=None, timeout=30):
        """A program of the folder with the listing (None: a program that was not built), its
        tests requiring the fixture and ended after timeout seconds; source: (file name, text) of
        a test source."""
        if listing is not None:
            write(os.path.join(self.folder, folder, program + ".list"), listing)
        if source:
            write(os.path.join(self.folder, folder, source[0]), source[1])
        self._append(folder, """
            add_executable({0} IMPORTED)
            set_target_properties({0} PROPERTIES IMPORTED_LOCATION ${{CMAKE_CURRENT_SOURCE_DIR}}/{0}.list)
            vk_add_gtest_runs({0} PROPERTIES TIMEOUT {2}{1})
            """.format(program, " FIXTURES_REQUIRED " + fixture if fixture else "", timeout))

    def add_fixture(self, folder, fixture, start, stop):
        """The set-up test FIXTURE_start and clean-up test FIXTURE_stop: shell commands, run in
        the folder's build folder."""
        self._append(folder, """
            add_test(NAME {0}_start COMMAND sh -c [==[{1}]==])
            set_tests_properties({0}_start PROPERTIES FIXTURES_SETUP {0})
            add_test(NAME {0}_stop COMMAND sh -c [==[{2}]==])
            set_tests_properties({0}_stop PROPERTIES FIXTURES_CLEANUP {0})
            """.format(fixture, start, stop))

    def add_plain_test(self, folder, name):
        self._append(folder, "add_test(NAME %s COMMAND true)\n" % name)

    def _append(self, folder, text):
        if folder not in self.folders:
            self.folders.append(folder)
            os.makedirs(os.path.join(self.folder, folder), exist_ok=True)
        with open(os.path.join(self.folder, folder, "CMakeLists.txt"), "a") as file:
            file.write(textwrap.dedent(text))

    def configure(self):
        subdirectories = "".join("add_subdirectory(%s)\n" % folder for folder in self.folders)
        write(os.path.join(self.folder, "CMakeLists.txt"), """\
            cmake_minimum_required(VERSION 3.20)
            project(Road NONE)
            set(CMAKE_CROSSCOMPILING_EMULATOR {executor})
            include({root}/cmake/VkTesting.cmake)
            {subdirectories}
            vk_claim_plain_test_names()
            """.format(executor=self.executor, root=ROOT, subdirectories=subdirectories))
        return subprocess.run(["cmake", "-S", self.folder, "-B", self.build], capture_output=True, text=True)

    def ctest(self, *arguments, env=None):
        return subprocess.run(["ctest", "--output-on-failure"] + list(arguments), cwd=self.build,
                              capture_output=True, text=True, env=dict(os.environ, **(env or {})))


    def road(self, *arguments, env=None):
        """scripts/ctest-run.sh on the project with the ctest arguments: its exit code and the
        lines it printed."""
        # The settings of the run this test is part of are not the scratch project's.
        settings = {name: value for name, value in os.environ.items()
                    if name not in ("VK_TEST_RESOURCES", "VK_TEST_TIMEOUT", "VK_WINE_START_SECONDS")}
        run = subprocess.run(["bash", ROAD, self.build] + list(arguments), capture_output=True, text=True,
                             env=dict(settings, VK_TEST_JOBS="4", **(env or {})))
        return run.returncode, run.stdout.splitlines(), run.stdout + run.stderr


def results(*arguments):
    return subprocess.run([sys.executable, RESULTS] + list(arguments), capture_output=True, text=True)


# Set-up and clean-up commands of the fixture "peer".
FINE = "true"
SILENT_ONCE = "test -e start.died || { touch start.died; exit 1; }"
SERVER_DIED_ONCE = ("test -e stop.failed || { touch stop.failed; "
                    "echo 'the server had died before its stop'; exit 1; }")

# A wine start that dies is told by its exit code 1 and by how soon it ends: the stand-ins, slow
# to start on a loaded machine, get a minute, so that the cases differ by their ends alone.
SLOW_STARTS = {"VK_WINE_START_SECONDS": "60"}

# Runs of the whole road: (what happens, programs [(name, listing or None when not built,
# needs the fixture)], the fixture's (start, stop) or None, whether the road passes, lines its
# summary must hold, its last line).
ROAD_CASES = [
    ("a set-up that died silently once fails, is not repeated, and leaves its user not run, a failure with its reason",
     [("HolderTests", "Holder.\n  FailsAnAssertion\n", True)], (SILENT_ONCE, FINE), False,
     ["No test was repeated.", "  peer_start (no case named in its output)",
      "  Holder (not run: Failed test dependencies: peer_start)"], "1 passed, 2 failed, 0 skipped"),
    ("a program that was not built is a failure with its reason",
     [("MissingTests", None, False)], None, False,
     ["  MissingTests_NOT_BUILT (not run: Unable to find executable: MissingTests_NOT_BUILT)"],
     "0 passed, 1 failed, 0 skipped"),
    ("a clean-up that failed stays failed when a user of its fixture is repeated",
     [("QuietTests", "Quiet.\n  StartsAsWineDiesOnce\n", True)], (FINE, SERVER_DIED_ONCE), False,
     ["Repeated after failing (1):", "  peer_stop (no case named in its output)"],
     "2 passed, 1 failed, 0 skipped"),
    # Each of these would pass a second time: the run fails all the same, repeating nothing.
    ("a program that ends with 3 before printing fails the run",
     [("ExitTests", "Exit.\n  StartsDeadOnce\n", False)], None, False,
     ["No test was repeated.", "  Exit.StartsDeadOnce (never started, in Exit)"], "0 passed, 1 failed, 0 skipped"),
    ("a program that aborts before printing fails the run",
     [("AbortTests", "Abort.\n  AbortsOnce\n", False)], None, False,
     ["No test was repeated.", "  Abort.AbortsOnce (never started, in Abort)"], "0 passed, 1 failed, 0 skipped"),
    ("a program that crashes before printing fails the run",
     [("SegvTests", "Segv.\n  SegfaultsOnce\n", False)], None, False,
     ["No test was repeated.", "  Segv.SegfaultsOnce (never started, in Segv)"], "0 passed, 1 failed, 0 skipped"),
    ("a program that hangs before printing fails the run",
     [("HangTests", "Hang.\n  HangsOnce\n", False, 10)], None, False,
     ["No test was repeated."], "0 passed, 1 failed, 0 skipped"),

    ("a program that ends with 0 in the middle of its cases fails them",
     [("EarlyTests", "Early.\n  Works\n  EndsEarly\n  NeverReached\n", False)], None, False,
     ["  Early.EndsEarly (did not end, in Early)", "  Early.NeverReached (never started, in Early)"],
     "1 passed, 2 failed, 0 skipped"),
    ("a crashed run names the cases it never ran",
     [("CrashTests", "Crash.\n  Works\n  Crashes\n  NeverReached\n", False)], None, False,
     ["  Crash.Crashes (did not end, in Crash)", "  Crash.NeverReached (never started, in Crash)"],
     "1 passed, 2 failed, 0 skipped"),
    ("a run whose filter matches no case fails",
     [("GoneTests", "Gone.\n  Vanishes\n", False)], None, False,
     ["  Gone.Vanishes (never started, in Gone)"], "0 passed, 1 failed, 0 skipped"),
    ("a one-case run that skips and then crashes fails",
     [("LoneTests", "Lone.\n  SkipsThenCrashes\n", False)], None, False,
     ["  Lone (the program ended with exit code 3 after its cases)"], "0 passed, 1 failed, 1 skipped"),
    ("a program that printed nothing when first asked for its cases is asked again",
     [("LateTests", "ListedAfterSilentStart.\n  Works\n  AlsoWorks\n", False)], None, True,
     ["No test was repeated."], "2 passed, 0 failed, 0 skipped"),
    ("a program that printed nothing and ended with 0 when first asked for its cases is asked again",
     [("QuietTests", "ListedAfterQuietStart.\n  Works\n", False)], None, True,
     ["No test was repeated."], "1 passed, 0 failed, 0 skipped"),
    ("skips the tests asked for and passing cases leave the road green",
     [("FineTests", "Fine.\n  Works\n  SkipsWithoutServer\nAlone.\n  SkipsAlone\n", True)],
     (FINE, FINE), True, ["  Alone.SkipsAlone (no server for SkipsAlone on this machine, in Alone)"],
     "3 passed, 0 failed, 2 skipped"),
]


class DuplicateNameTest(unittest.TestCase):
    def test_ctest_refuses_a_suite_name_that_two_programs_make(self):
        project = ScratchProject(self)
        project.add_program("parser", "ParserTests", "FTPListing.\n  UnixLines\n  DosLines\n",
                            ("FTPListingTest.cpp", "TEST(FTPListing, UnixLines)\n"))
        project.add_program("corpus", "CorpusTests", "FTPListing.\n  RealServerListing\n",
                            ("VsftpdListing.cpp", "TEST(FTPListing, RealServerListing)\n"))
        configured = project.configure()
        self.assertEqual(0, configured.returncode, configured.stderr)
        listed = project.ctest("-N")
        self.assertNotEqual(0, listed.returncode, listed.stdout)
        self.assertIn('"FTPListing"', listed.stderr)
        self.assertIn("ParserTests (%s)" % os.path.join(project.folder, "parser", "FTPListingTest.cpp"), listed.stderr)
        self.assertIn("CorpusTests (%s)" % os.path.join(project.folder, "corpus", "VsftpdListing.cpp"), listed.stderr)

    def test_ctest_refuses_a_run_named_like_a_plain_test(self):
        project = ScratchProject(self)
        project.add_plain_test("scripts", "Gallery")
        project.add_program("pictures", "PictureTests", "Gallery.\n  ShowsPictures\n")
        self.assertEqual(0, project.configure().returncode)
        listed = project.ctest("-N")
        self.assertNotEqual(0, listed.returncode)
        self.assertIn("the CMake files of scripts", listed.stderr)
        self.assertIn("PictureTests", listed.stderr)

    def test_configure_refuses_a_plain_test_name_that_two_folders_make(self):
        project = ScratchProject(self)
        project.add_plain_test("one", "ImportsAreChecked")
        project.add_plain_test("two", "ImportsAreChecked")
        configured = project.configure()
        self.assertNotEqual(0, configured.returncode)
        self.assertIn('"ImportsAreChecked": a ctest test added by the CMake files of one', configured.stderr)
        self.assertIn("the CMake files of two", configured.stderr)


class OutcomeTest(unittest.TestCase):
    def setUp(self):
        self.project = ScratchProject(self)
        # Runs of one case and of several, with skips, a disabled case and a disabled suite.
        self.project.add_program("many", "ManyTests",
                                 "Transfer.\n  Uploads\n  SkipsWithoutServer\n  DISABLED_Resumes\n"
                                 "Lone.\n  SkipsAlone\n"
                                 "DISABLED_Flaky.\n  Waits\n"
                                 "Broken.\n  Works\n  FailsAnAssertion\n")
        self.project.add_program("crash", "CrashTests", "Start.\n  DiesAsWineDoes\n")
        self.assertEqual(0, self.project.configure().returncode)
        self.junit = os.path.join(self.project.build, "first.xml")
        self.project.ctest("--output-junit", self.junit)

    def test_the_summary_counts_skips_and_lists_disabled_and_failed_cases(self):
        summary = results("summary", self.junit)
        self.assertEqual(0, summary.returncode, summary.stderr)
        lines = summary.stdout.splitlines()
        self.assertEqual("2 passed, 2 failed, 2 skipped", lines[-1])
        self.assertIn("  Transfer.SkipsWithoutServer (no server for SkipsWithoutServer on this machine, in Transfer)",
                      lines)
        self.assertIn("  Lone.SkipsAlone (no server for SkipsAlone on this machine, in Lone)", lines)
        self.assertIn("  Transfer.DISABLED_Resumes", lines)
        self.assertIn("  DISABLED_Flaky.Waits", lines)
        self.assertIn("  Broken.FailsAnAssertion (failed, in Broken)", lines)
        # The program ended before its case: the runner names the case it never started.
        self.assertIn("  Start.DiesAsWineDoes (never started, in Start)", lines)

    def test_a_repeat_stands_only_for_the_test_it_repeats(self):
        self.assertEqual("Start", results("repeatable", self.junit).stdout.strip())
        repeat = os.path.join(self.project.build, "repeat.xml")
        self.project.ctest("--output-junit", repeat, "-R", "^Start$", env={"VK_ROAD_ALIVE": "1"})
        self.assertEqual(1, results("verdict", self.junit, repeat, "Start").returncode)
        summary = results("summary", self.junit, repeat, "Start").stdout.splitlines()
        self.assertEqual("3 passed, 1 failed, 2 skipped", summary[-1])
        self.assertNotIn("  Start.DiesAsWineDoes (never started, in Start)", summary)

    def test_a_passing_test_of_the_same_name_hides_no_failure(self):
        # Two tests of one name in one results file: each keeps its own outcome.
        junit = os.path.join(self.project.build, "same-name.xml")
        write(junit, """\
            <testsuite>
              <testcase name="FTPListing" status="fail"><failure message=""/>
                <system-out>[ RUN      ] FTPListing.UnixLines
            [  FAILED  ] FTPListing.UnixLines (1 ms)
            </system-out></testcase>
              <testcase name="FTPListing" status="run"><system-out>[ RUN      ] FTPListing.RealServerListing
            [       OK ] FTPListing.RealServerListing (1 ms)
            </system-out></testcase>
            </testsuite>
            """)
        self.assertEqual(1, results("verdict", junit).returncode)
        self.assertEqual("1 passed, 1 failed, 0 skipped", results("summary", junit).stdout.splitlines()[-1])


class SilentEndTest(unittest.TestCase):
    def test_a_program_that_ended_before_its_cases_says_how_when_and_that_it_printed_nothing(self):
        # A start that dies without a word under load leaves nothing else to go by.
        project = ScratchProject(self)
        project.add_program("crash", "CrashTests", "Start.\n  DiesSilently\n")
        project.add_program("killed", "KilledTests", "Kill.\n  KilledSilently\n")
        self.assertEqual(0, project.configure().returncode)
        junit = os.path.join(project.build, "results.xml")
        project.ctest("--output-junit", junit)
        outputs = {case.get("name"): "".join(node.text or "" for node in case.findall("system-out"))
                   for case in ElementTree.parse(junit).getroot().iter("testcase")}
        self.assertRegex(outputs["Start"], r"\[vk-run\] failed: the program ended with exit code 3 after \d+\.\d s, "
                                           r"before all of its cases had ended, having printed nothing")
        self.assertRegex(outputs["Kill"], r"\[vk-run\] failed: the program was ended by signal 9 after \d+\.\d s, "
                                          r"before all of its cases had ended, having printed nothing")
        # Neither ended as a wine start that dies under load ends: neither is run once more.
        self.assertEqual([], results("repeatable", junit).stdout.split())


def end_helper(folder, case):
    """Releases the helper that the case left running, and ends it by its process id."""
    open(os.path.join(folder, case + ".release"), "w").close()
    try:
        os.kill(int(open(os.path.join(folder, case + ".helper")).read()), signal.SIGKILL)
    except (OSError, ValueError):
        pass


def is_running(folder, case):
    try:
        os.kill(int(open(os.path.join(folder, case + ".helper")).read()), 0)
        return True
    except (OSError, ValueError):
        return False


class ProgramEndTest(unittest.TestCase):
    def test_a_run_ends_with_its_program_and_not_with_a_process_that_the_program_left(self):
        # Wine's desktop process, started by the first program of a prefix that makes a window,
        # keeps that program's output open as long as any program of the prefix runs: a run that
        # waited for the output's end took the time of other tests.
        project = ScratchProject(self)
        project.add_program("tests", "HelperTests", "Helper.\n  LeavesAHelperRunning\n  WorksAfterIt\n")
        self.assertEqual(0, project.configure().returncode)
        folder = os.path.join(project.build, "tests")
        self.addCleanup(end_helper, folder, "Helper.LeavesAHelperRunning")
        run = project.ctest()
        self.assertEqual(0, run.returncode, run.stdout)
        self.assertIn("100% tests passed", run.stdout)
        self.assertTrue(is_running(folder, "Helper.LeavesAHelperRunning"),
                        "the helper had ended: the run shows nothing about it")


class RoadVerdictTest(unittest.TestCase):
    def road_of(self, programs, fixture, env=SLOW_STARTS):
        """The configure step's result and the road's (exit code, lines, all it printed)."""
        project = ScratchProject(self)
        if fixture:
            project.add_fixture("peers", "peer", *fixture)
        for name, listing, needs_fixture, *timeout in programs:
            project.add_program("tests", name, listing, fixture="peer" if needs_fixture else None, timeout=(timeout or [30])[0])
        configured = project.configure()
        return configured, project.road(env=env) if configured.returncode == 0 else None

    def test_the_road_fails_whatever_did_not_run_or_end(self):
        # The projects are independent: they run side by side.
        with concurrent.futures.ThreadPoolExecutor(len(ROAD_CASES)) as pool:
            runs = list(pool.map(lambda case: self.road_of(case[1], case[2]), ROAD_CASES))
        for (what, _, _, passes, lines, last), (configured, road) in zip(ROAD_CASES, runs):
            with self.subTest(what):
                self.assertEqual(0, configured.returncode, configured.stderr)
                status, printed, everything = road
                self.assertEqual(passes, status == 0, everything)
                for line in lines:
                    self.assertIn(line, printed, everything)
                self.assertEqual(last, printed[-1], everything)

    def test_a_wine_start_that_died_is_repeated_and_listed_with_its_first_outcome(self):
        configured, road = self.road_of([("WineTests", "Wine.\n  StartsAsWineDiesOnce\n", False)], None)
        self.assertEqual(0, configured.returncode, configured.stderr)
        status, printed, everything = road
        self.assertEqual(0, status, everything)
        self.assertIn("Repeated after failing (1):", printed, everything)
        self.assertRegex(everything, r"\n  Wine \(first outcome: the program ended with exit code 1 after \d+\.\d s, "
                                     r"before all of its cases had ended, having printed nothing\)\n")
        self.assertEqual("1 passed, 0 failed, 0 skipped", printed[-1], everything)

    def test_a_program_that_ends_with_1_before_printing_but_not_at_once_fails_the_run(self):
        configured, road = self.road_of([("SlowTests", "Slow.\n  EndsSlowlyOnce\n", False)], None, env={})
        self.assertEqual(0, configured.returncode, configured.stderr)
        status, printed, everything = road
        self.assertNotEqual(0, status, everything)
        self.assertIn("No test was repeated.", printed, everything)
        self.assertIn("  Slow.EndsSlowlyOnce (never started, in Slow)", printed, everything)

    def test_a_program_that_lists_no_case_fails_the_run_by_its_name(self):
        # Beside a program whose cases pass: the empty one must not vanish from a green run.
        configured, road = self.road_of([("EmptyTests", "", False), ("FineTests", "Fine.\n  Works\n", False)],
                                        None)
        self.assertEqual(0, configured.returncode, configured.stderr)
        status, _, everything = road
        self.assertNotEqual(0, status, everything)
        self.assertIn("The test program EmptyTests.list", everything)
        self.assertIn("lists no test case", everything)

    def test_ctest_repeats_are_refused(self):
        # A case that fails once and then passes: a repeat would report only its passing try.
        project = ScratchProject(self)
        project.add_program("tests", "OnceTests", "Once.\n  FailsOnce\n")
        self.assertEqual(0, project.configure().returncode)
        for arguments in (["--repeat", "until-pass:2"], ["--repeat=until-pass:2"], ["--repeat-until-fail", "2"]):
            with self.subTest(" ".join(arguments)):
                status, printed, everything = project.road(*arguments)
                self.assertNotEqual(0, status, everything)
                self.assertIn("is not taken here", everything)
                self.assertNotIn("No test was repeated.", printed)
        # A test preset that repeats, its own setting or one it inherits; one that does not
        # repeat runs as ever.
        write(os.path.join(project.build, "CMakePresets.json"), """\
            {"version": 3,
             "configurePresets": [{"name": "here", "binaryDir": "${sourceDir}"}],
             "testPresets": [
               {"name": "plain", "configurePreset": "here"},
               {"name": "repeating", "configurePreset": "here",
                "execution": {"repeat": {"mode": "until-pass", "count": 2}}},
               {"name": "heir", "inherits": ["plain", "repeating"]}]}
            """)
        for arguments in (["--preset=repeating"], ["--preset", "repeating"], ["--preset=heir"]):
            with self.subTest(" ".join(arguments)):
                status, printed, everything = project.road(*arguments)
                self.assertNotEqual(0, status, everything)
                self.assertIn("test preset", everything)
                self.assertIn("is not taken here", everything)
                self.assertNotIn("No test was repeated.", printed)
        status, printed, everything = project.road()
        self.assertNotEqual(0, status, everything)
        self.assertIn("  Once.FailsOnce (failed, in Once)", printed, everything)
        # The case has failed once: it now passes, also run through a preset.
        status, printed, everything = project.road("--preset=plain")
        self.assertEqual(0, status, everything)
        self.assertNotIn("is not taken here", everything)
        self.assertEqual("1 passed, 0 failed, 0 skipped", printed[-1], everything)


# A stand-in openssl whose "req" (a certificate) fails with words of its own.
FAILING_OPENSSL = """#!/bin/sh
[ "$1" = req ] || exec "%s" "$@"
echo "stand-in openssl: the key cannot be written" >&2
exit 1
""" % (shutil.which("openssl") or "/usr/bin/openssl")


def cmake_value(fragment, name):
    for line in open(os.path.join(ROOT, "tests", "transfer", fragment)):
        if line.startswith("set(%s " % name):
            return line.split('"')[1]
    raise KeyError(name)


class PeerSetUpTest(unittest.TestCase):
    def test_a_server_set_up_that_fails_says_why(self):
        # Each fails at its certificate, before it touches an account or starts a server.
        transfer = os.path.join(ROOT, "tests", "transfer")
        set_ups = [
            ("vsftpd.sh", ["start", "RUN", "vkftptest", cmake_value("Ftp.cmake", "VK_VSFTPD_PASSWORD")]),
            ("proftpd.sh", ["start", "RUN", "vkftptest", cmake_value("Ftp.cmake", "VK_VSFTPD_PASSWORD")]),
            ("smtp/smtp_server.sh", ["start", "RUN", "51", "starttls", "vk-mail-test", "secret"]),
        ]
        for script, arguments in set_ups:
            with self.subTest(script):
                folder = tempfile.mkdtemp(prefix="vk-road-peer-")
                self.addCleanup(shutil.rmtree, folder, True)
                tools = os.path.join(folder, "tools")
                write(os.path.join(tools, "openssl"), FAILING_OPENSSL)
                os.chmod(os.path.join(tools, "openssl"), 0o755)
                run = os.path.join(folder, "run")
                started = subprocess.run(
                    ["bash", os.path.join(transfer, script)] + [run if a == "RUN" else a for a in arguments],
                    capture_output=True, text=True,
                    env=dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"]))
                self.assertNotEqual(0, started.returncode, started.stderr)
                self.assertIn("the key cannot be written", started.stderr)


if __name__ == "__main__":
    # Further arguments name the tests to run (PeerSetUpTest, OutcomeTest.test_...).
    unittest.main(argv=sys.argv[:1] + sys.argv[2:])
