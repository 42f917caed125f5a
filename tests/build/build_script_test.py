#!/usr/bin/env python3
"""The build script that the main command and the test command share: a build folder configured
with the same dependency builds and options is not configured again (ninja does that itself when
a CMake file changed), one configured otherwise is. Run on a copy of the scripts with stand-ins
for cmake and for the dependency builds, which record what they were asked.

  build_script_test.py PROJECT_SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = sys.argv[1]

CMAKE = """#!/bin/bash
echo "$*" >>"$RECORD"
if [ "$1" = -S ]; then
    while [ $# -gt 0 ]; do [ "$1" = -B ] && { mkdir -p "$2"; touch "$2/build.ninja"; }; shift; done
fi
"""


class BuildScript(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="vk-build-script-")
        os.makedirs(os.path.join(self.tree, "scripts", "deps"))
        for name in ("build.sh", "common.sh"):
            shutil.copy(os.path.join(ROOT, "scripts", name), os.path.join(self.tree, "scripts", name))
        self.dep = os.path.join(self.tree, "scripts", "deps", "one.sh")
        self.set_dep_folder("/cache/one-1.0")
        tools = os.path.join(self.tree, "tools")
        os.makedirs(tools)
        with open(os.path.join(tools, "cmake"), "w") as f:
            f.write(CMAKE)
        os.chmod(os.path.join(tools, "cmake"), 0o755)
        self.record = os.path.join(self.tree, "cmake-calls")
        self.env = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"], RECORD=self.record,
                        VK_CACHE=os.path.join(self.tree, "cache"), VK_BUILD=os.path.join(self.tree, "build"))

    def tearDown(self):
        shutil.rmtree(self.tree, ignore_errors=True)

    def set_dep_folder(self, folder):
        with open(self.dep, "w") as f:
            f.write("echo %s\n" % folder)

    def build(self, *options):
        subprocess.run(["bash", os.path.join(self.tree, "scripts", "build.sh")] + list(options), env=self.env,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        calls = []
        if os.path.exists(self.record):
            with open(self.record) as f:
                calls = f.read().splitlines()
            os.remove(self.record)
        return ["configure" if call.startswith("-S ") else "build" for call in calls]

    def test_a_configured_folder_is_built_without_configuring_it_again(self):
        self.assertEqual(["configure", "build"], self.build())
        self.assertEqual(["build"], self.build())
        self.assertEqual(["build"], self.build("--product"))

    def test_other_dependency_builds_or_options_configure_the_folder_again(self):
        self.assertEqual(["configure", "build"], self.build())
        self.set_dep_folder("/cache/one-2.0")
        self.assertEqual(["configure", "build"], self.build())
        self.assertEqual(["configure", "build"], self.build("-DVK_TEST_CASES_PER_RUN=1"))
        self.assertEqual(["build"], self.build("-DVK_TEST_CASES_PER_RUN=1"))
        os.remove(os.path.join(self.tree, "build", "build.ninja"))
        self.assertEqual(["configure", "build"], self.build("-DVK_TEST_CASES_PER_RUN=1"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
