#!/usr/bin/env bash
# Runs the ctest tests of a build folder, runs once more the tests that failed without printing
# anything, prints the summary of the cases and ends with the verdict (scripts/test.sh prepares
# the wine prefixes and displays first).
#   ctest-run.sh BUILD_FOLDER [ctest arguments]
# VK_TEST_JOBS: tests at once (default VK_JOBS + 2); VK_TEST_TIMEOUT: seconds a test may run
# (300); VK_TEST_RESOURCES: ctest's resource specification file; VK_REPEAT_PRINTED=1: repeat
# the failed tests that printed something too.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build="$(cd "$1" && pwd)"
shift

cd "$build"
test_jobs="${VK_TEST_JOBS:-$((VK_JOBS + 2))}"
resources=()
[ -n "${VK_TEST_RESOURCES:-}" ] && resources=(--resource-spec-file "$VK_TEST_RESOURCES")
results="$build/Testing/vk-results.xml"
rm -f "$results"
status=0
# A ctest test may run several GoogleTest cases; the summary reads their outcomes from the
# output of every test, which therefore is kept whole.
ctest_run() {
    ctest --output-on-failure --timeout "${VK_TEST_TIMEOUT:-300}" -j "$test_jobs" "${resources[@]}" \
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
    repeat_results="$build/Testing/vk-repeats.xml"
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
exit "$status"
