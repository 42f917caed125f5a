#!/usr/bin/env bash
# Runs the ctest tests of a build folder, runs once more the tests that failed as a wine start that
# dies under load ends, prints the summary of the cases and ends with the verdict (scripts/test.sh
# prepares the wine prefixes and displays first).
#   ctest-run.sh BUILD_FOLDER [ctest arguments]
# VK_TEST_JOBS: tests at once (default VK_JOBS + 2); VK_TEST_TIMEOUT: seconds a test may run
# (300); VK_TEST_RESOURCES: the file ctest takes with --resource-spec-file.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build="$(cd "$1" && pwd)"
shift
vk_refuse_ctest_repeats "$build" "$@" || exit 2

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
# A pattern that names no test is an error, not a run that passed.
ctest_run --output-junit "$results" --no-tests=error "$@" || status=$?
if [ ! -f "$results" ]; then
    vk_log "ctest wrote no results (exit code $status)"
    exit 1
fi

# Under load a wine program that dies at its start ends with exit code 1 within a second or two,
# having printed nothing: that says nothing about the code under test, and such a test runs once
# more. Any other failure stands: an assertion, another exit code, a signal, a hang, a slow end.
# Every repeat is listed at the end with its first outcome.
repeats=()
repeat_results=
if [ "$status" != 0 ]; then
    mapfile -t repeats < <(python3 "$VK_ROOT/scripts/test_results.py" repeatable "$results" | sed '/^$/d')
fi
verdict_files=("$results")
if [ "${#repeats[@]}" -gt 0 ]; then
    pattern="^($(printf '%s\n' "${repeats[@]}" | sed 's/[][\.*^$+?(){}|]/\\&/g' | paste -sd'|'))\$"
    vk_log "running once more the tests that ended as a dying wine start: ${repeats[*]}"
    repeat_results="$build/Testing/vk-repeats.xml"
    rm -f "$repeat_results"
    ctest_run --output-junit "$repeat_results" -R "$pattern" || true
    # A repeat stands only for the test it repeats: every other test keeps its first outcome,
    # also a set-up or clean-up test that ctest ran again with it.
    if [ -f "$repeat_results" ]; then
        verdict_files+=("$repeat_results" "${repeats[@]}")
    else
        vk_log "the repeat wrote no results: the first run's failures stand"
    fi
fi
if [ "${#repeats[@]}" -gt 0 ]; then
    echo "Repeated after failing (${#repeats[@]}):"
    python3 "$VK_ROOT/scripts/test_results.py" first "$results" "${repeats[@]}"
else
    echo "No test was repeated."
fi
# The verdict follows the cases: a case that failed, did not end or never started, or a test
# that failed or could not run, fails the run, whatever ctest's own exit code said.
python3 "$VK_ROOT/scripts/test_results.py" summary "${verdict_files[@]}"
verdict=0
python3 "$VK_ROOT/scripts/test_results.py" verdict "${verdict_files[@]}" || verdict=1
if [ "$verdict" = 0 ] && [ "$status" != 0 ] && python3 "$VK_ROOT/scripts/test_results.py" verdict "$results"; then
    # No test failed, yet ctest did (a test list it could not read, no test found).
    vk_log "ctest failed (exit code $status) though no test failed"
    verdict=1
fi
exit "$verdict"
