#!/usr/bin/env python3
"""A display slot goes to the next test only once the desktop of the test before has closed: wine
ends a desktop's explorer.exe a second after its last program, and a test program that starts
within that second could be left on the closing desktop, without windows. Runs the scripts' own
clean-up between tests (vk_slot_clear in scripts/wine-env.sh) on a scratch slot of the build, after
a program that an earlier test left open (wine's notepad), with the pointer where it left it.

The slot's display also takes the next test's programs while the last test's leave: a display that
starts afresh when its last program has left drops the connections made meanwhile, and the wine
program that made one ends at once without a word, or gets no desktop.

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
python3 "$ROOT/scripts/display_pointer.py" 10 20 >/dev/null || exit 1
vk_slot_clear "$SLOT" || exit 1
echo "after: $(vk_prefix_desktops "$prefix" | tr '\n' ' ')"
echo "programs: $(vk_prefix_programs "$prefix" | tr '\n' ' ')"
echo "pointer: $(python3 "$ROOT/scripts/display_pointer.py")"
'''

# The earlier test's program ends, and the next one starts, while the display stands still, as a
# display starved of the processor under load does: the display sees its last program leave only
# once the next one is waiting for it. Prints whether the next one then showed its window.
HELD_DISPLAY_SCRIPT = r'''
source "$ROOT/scripts/common.sh"
source "$ROOT/scripts/wine-env.sh"
vk_slot_use "$SLOT" || exit 1
prefix="$(vk_slot_prefix "$SLOT")"
xvfb="$(cat "$VK_DISPLAYS/$SLOT.pid")"
display="$(cat "$VK_DISPLAYS/$SLOT.display")"
# Notepad's window is on the display (its title is the X window's name).
notepad_shown() { xwininfo -root -tree 2>/dev/null | grep -q 'Notepad"'; }
# A connection to the display that it has not taken yet (the kernel lists it, without an inode,
# under the display's socket name while it waits).
connection_waits() { awk -v name="/tmp/.X11-unix/X$display" \
    '($8 == name || $8 == "@" name) && $7 == 0 { found = 1 } END { exit !found }' /proc/net/unix; }
await() {
    for _ in $(seq 1200); do "$@" && return 0; sleep 0.1; done
    echo "not within 120 s: $*"; exit 1
}
setsid "$VK_WINE" notepad >/dev/null 2>&1 </dev/null &
await notepad_shown
kill -STOP "$xvfb"
# The clean-up of the slot between two tests, but for the pointer, which needs the display.
vk_slot_end_earlier_test "$SLOT" || exit 1
setsid "$VK_WINE" notepad >/dev/null 2>&1 </dev/null &
second=$!
await connection_waits
kill -CONT "$xvfb"
for _ in $(seq 1200); do
    notepad_shown && { echo "shown"; exit 0; }
    kill -0 "$second" 2>/dev/null || { wait "$second"; echo "ended with exit code $? and no window"; exit 0; }
    sleep 0.1
done
echo "no window within 120 s; the slot's programs: $(vk_prefix_processes "$prefix" | tr '\n' ' ')"
'''


class DisplaySlotTest(unittest.TestCase):
    def tearDown(self):
        # A display that a case left held still would not end.
        subprocess.run(["bash", "-c", 'source "$ROOT/scripts/common.sh"; source "$ROOT/scripts/wine-env.sh"; '
                        'kill -CONT "$(cat "$VK_DISPLAYS/$SLOT.pid")" 2>/dev/null; vk_slot_stop "$SLOT"'],
                       env=dict(os.environ, ROOT=ROOT, VK_BUILD=BUILD, SLOT=SLOT))

    def test_the_next_test_starts_after_the_desktop_of_the_last_one_closed(self):
        run = subprocess.run(["bash", "-c", SCRIPT], capture_output=True, text=True, timeout=600,
                             env=dict(os.environ, ROOT=ROOT, VK_BUILD=BUILD, SLOT=SLOT))
        self.assertEqual(0, run.returncode, run.stdout + run.stderr)
        seen = dict(line.split(":", 1) for line in run.stdout.splitlines() if ":" in line)
        self.assertNotEqual("", seen["before"].strip(), "notepad ran without a desktop process\n" + run.stderr)
        self.assertEqual("", seen["programs"].strip(), "the clean-up left the earlier test's program")
        self.assertEqual("", seen["after"].strip(), "the clean-up left the earlier test's desktop process")
        self.assertEqual("512 384", seen["pointer"].strip(),
                         "the next test does not find the pointer in the middle of the 1024x768 screen")

    def test_a_program_that_starts_as_the_last_one_leaves_gets_its_window(self):
        run = subprocess.run(["bash", "-c", HELD_DISPLAY_SCRIPT], capture_output=True, text=True, timeout=600,
                             env=dict(os.environ, ROOT=ROOT, VK_BUILD=BUILD, SLOT=SLOT))
        self.assertEqual(0, run.returncode, run.stdout + run.stderr)
        self.assertEqual("shown", run.stdout.strip().splitlines()[-1],
                         "the program that started as the earlier one left did not show its window\n" + run.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
