#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under wine64 in virtual displays.
# Extra arguments go to ctest (for example: -R Channel), apart from ctest's repeats (--repeat,
# --repeat-until-fail), which would report a repeated test's last try alone and are refused.
# scripts/ctest-run.sh runs the tests, prints the summary (its last line: "N passed, N failed,
# N skipped") and gives the exit code, which follows the cases' verdicts.
#
# ctest runs VK_TEST_JOBS tests at once (default VK_JOBS + 2).
# Window tests run side by side, each in one of VK_DISPLAY_SLOTS display slots (a virtual display
# with a wine prefix of its own); the other tests share the build's main display and prefix.
set -euo pipefail
source "$(dirname "$0")/common.sh"

vk_refuse_ctest_repeats "$VK_BUILD" "$@" || exit 2
bash "$VK_ROOT/scripts/bootstrap.sh"
bash "$VK_ROOT/scripts/build.sh"

source "$VK_ROOT/scripts/wine-env.sh"
# Window and end-to-end tests spend much of their time waiting for other processes and timers:
# on two cores, three tests at once still left a third of the time idle. Two more than the cores
# keep them busy without crowding a large machine.
test_jobs="${VK_TEST_JOBS:-$((VK_JOBS + 2))}"
slots="${VK_DISPLAY_SLOTS:-$((test_jobs < 2 ? 2 : test_jobs))}"
slot_names=(main)
for i in $(seq "$slots"); do slot_names+=("s$i"); done
stop_slots() {
    for slot in "${slot_names[@]}"; do vk_slot_stop "$slot"; done
}
trap stop_slots EXIT
# The main prefix first: the slots' prefixes start as copies of it.
vk_slot_use main
for slot in "${slot_names[@]:1}"; do
    vk_slot_use "$slot" &
done
wait
resources="$VK_DISPLAYS/resources.json"
python3 - "$resources" "${slot_names[@]:1}" <<'PY'
import json, sys
slots = [{"id": name, "slots": 1} for name in sys.argv[2:]]
json.dump({"version": {"major": 1, "minor": 0}, "local": [{"display": slots}]}, open(sys.argv[1], "w"))
PY

# The tests, their repeats, the summary and the verdict.
status=0
VK_TEST_JOBS="$test_jobs" VK_TEST_RESOURCES="$resources" bash "$VK_ROOT/scripts/ctest-run.sh" "$VK_BUILD" "$@" ||
    status=$?
# The gallery of every window the tests saw, also after a failed run: what a failing window
# test saw is there too.
vk_log "screenshots: $(python3 "$VK_ROOT/scripts/gallery.py" "$VK_BUILD")"
exit "$status"
