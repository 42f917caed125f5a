#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under wine64 in virtual displays.
# Extra arguments go to ctest (for example: -R Channel).
#
# ctest runs VK_TEST_JOBS tests at once (default VK_JOBS + 2).
# Window tests run side by side, each in one of VK_DISPLAY_SLOTS display slots (a virtual display
# with a wine prefix of its own); the other tests share the build's main display and prefix.
set -euo pipefail
source "$(dirname "$0")/common.sh"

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

cd "$VK_BUILD"
results="$VK_BUILD/Testing/vk-results.xml"
rm -f "$results"
status=0
# A ctest test may run several GoogleTest cases; the summary reads their outcomes from the
# output of every test, which therefore is kept whole.
ctest_run() {
    ctest --output-on-failure --timeout "${VK_TEST_TIMEOUT:-300}" \
        -j "$test_jobs" --resource-spec-file "$resources" \
        --test-output-size-passed 4000000 --test-output-size-failed 4000000 "$@"
}
ctest_run --output-junit "$results" "$@" || status=$?

# Under load a wine program now and then ends at start-up with no output at all, which says
# nothing about the code under test: such a test runs once more, and every repeat is listed at
# the end. A test that failed an assertion is not repeated: its failure stands.
# VK_REPEAT_PRINTED=1 repeats those too, to see whether a failure comes back.
repeats=()
repeat_results=
if [ "$status" != 0 ]; then
    mapfile -t repeats < <(python3 "$VK_ROOT/scripts/test_results.py" silent "$results" | sed '/^$/d')
    if [ "${VK_REPEAT_PRINTED:-0}" = 1 ]; then
        mapfile -t -O "${#repeats[@]}" repeats < <(python3 "$VK_ROOT/scripts/test_results.py" printed "$results" | sed '/^$/d')
    fi
fi
if [ "${#repeats[@]}" -gt 0 ]; then
    pattern="^($(printf '%s\n' "${repeats[@]}" | sed 's/[][\.*^$+?(){}|]/\\&/g' | paste -sd'|'))\$"
    vk_log "running once more the tests that failed without printing anything: ${repeats[*]}"
    repeat_results="$VK_BUILD/Testing/vk-repeats.xml"
    rm -f "$repeat_results"
    ctest_run --output-junit "$repeat_results" -R "$pattern" || true
    # A repeat stands only for the test it repeats: every other test keeps its first outcome.
    status=0
    if [ ! -f "$repeat_results" ]; then
        vk_log "the repeat wrote no results: the first run's failures stand"
        status=1
    else
        python3 "$VK_ROOT/scripts/test_results.py" verdict "$results" "$repeat_results" || status=1
    fi
fi
if [ "${#repeats[@]}" -gt 0 ]; then
    echo "Repeated after failing (${#repeats[@]}):"
    printf '  %s\n' "${repeats[@]}"
else
    echo "No test was repeated."
fi
[ -f "$results" ] && python3 "$VK_ROOT/scripts/test_results.py" summary "$results" $repeat_results
# The gallery of every window the tests saw, also after a failed run: what a failing window
# test saw is there too.
vk_log "screenshots: $(python3 "$VK_ROOT/scripts/gallery.py" "$VK_BUILD")"
exit "$status"
