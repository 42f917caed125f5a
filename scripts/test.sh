#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under wine64 inside a virtual display.
# Extra arguments go to ctest (for example: -R Channel).
set -euo pipefail
source "$(dirname "$0")/common.sh"

if [ "${1:-}" != "--inside-display" ]; then
    bash "$VK_ROOT/scripts/bootstrap.sh"
    bash "$VK_ROOT/scripts/build.sh"
    # The wine server must start inside the display, or later windows cannot be created.
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside-display "$@"
fi
shift

source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
trap vk_wine_stop EXIT

cd "$VK_BUILD"
# A test is run once more when it fails: under load a wine program now and then ends at start-up
# with no output at all, which says nothing about the code under test.
ctest --output-on-failure --timeout "${VK_TEST_TIMEOUT:-300}" -j "$VK_JOBS" --repeat until-pass:2 "$@"
