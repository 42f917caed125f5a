#!/usr/bin/env python3
"""A display slot goes to the next test only once the desktop of the test before has closed: wine
ends a desktop's explorer.exe a second after its last program, and a test program that starts
within that second could be left on the closing desktop, without windows. Runs the scripts' own
clean-up between tests (vk_slot_clear in scripts/wine-env.sh) on a scratch slot of the build, after
a program that an earlier test left open (wine's notepad).

  display_slot_test.py PROJECT_SOURCE_DIR PROJECT_BINARY_DIR
"""
import os
import subprocess
import sys
import unittest

ROOT, BUILD = sys.argv[1], sys.argv[2]
SLOT = "road-clear"

# Leaves notepad open in the slot, waits until it and the desktop run, then cleans the slot up as
# before a test, and prints the desktop processes seen before and after the clean-up.
SCRIPT = r'''
source "$ROOT/scripts/common.sh"
source "$ROOT/scripts/wine-env.sh"
vk_slot_use "$SLOT" || exit 1
prefix="$(vk_slot_prefix "$SLOT")"
setsid "$VK_WINE" notepad >/dev/null 2>&1 </dev/null &
for _ in $(seq 1200); do
    [ -n "$(vk_prefix_desktops "$prefix")" ] && [ -n "$(vk_prefix_programs "$prefix")" ] && break
    sleep 0.1
done
echo "before: $(vk_prefix_desktops "$prefix" | tr '\n' ' ')"
vk_slot_clear "$SLOT" || exit 1
echo "after: $(vk_prefix_desktops "$prefix" | tr '\n' ' ')"
echo "programs: $(vk_prefix_programs "$prefix" | tr '\n' ' ')"
'''


class DisplaySlotTest(unittest.TestCase):
    def tearDown(self):
        subprocess.run(["bash", "-c", 'source "$ROOT/scripts/common.sh"; source "$ROOT/scripts/wine-env.sh"; '
                        'vk_slot_stop "$SLOT"'], env=dict(os.environ, ROOT=ROOT, VK_BUILD=BUILD, SLOT=SLOT))

    def test_the_next_test_starts_after_the_desktop_of_the_last_one_closed(self):
        run = subprocess.run(["bash", "-c", SCRIPT], capture_output=True, text=True, timeout=600,
                             env=dict(os.environ, ROOT=ROOT, VK_BUILD=BUILD, SLOT=SLOT))
        self.assertEqual(0, run.returncode, run.stdout + run.stderr)
        seen = dict(line.split(":", 1) for line in run.stdout.splitlines() if ":" in line)
        self.assertNotEqual("", seen["before"].strip(), "notepad ran without a desktop process\n" + run.stderr)
        self.assertEqual("", seen["programs"].strip(), "the clean-up left the earlier test's program")
        self.assertEqual("", seen["after"].strip(), "the clean-up left the earlier test's desktop process")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
