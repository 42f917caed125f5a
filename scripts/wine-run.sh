#!/usr/bin/env bash
# The cross emulator of the build: runs a test program under wine64 in the build folder's own
# prefix and virtual display, never in ~/.wine or without a display, also when ctest runs
# straight from the build folder. A test that ctest gave a display slot (resource "display")
# runs in that slot's display and prefix. The build writes build/vk-wine, which calls this with
# its build folder in VK_BUILD.
#   VK_BUILD=FOLDER wine-run.sh PROGRAM.exe ARGS...
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$VK_ROOT/scripts/wine-env.sh"

slot=main
# ctest: CTEST_RESOURCE_GROUP_0_DISPLAY=id:SLOT,slots:1
if [ -n "${CTEST_RESOURCE_GROUP_0_DISPLAY:-}" ]; then
    slot="${CTEST_RESOURCE_GROUP_0_DISPLAY#id:}"
    slot="${slot%%,*}"
fi
# Started here (ctest run by hand), the slot's wine server and display end a minute after its
# last program; scripts/test.sh starts and ends them itself.
vk_slot_use "$slot" 60
# The main prefix is shared by the tests that run side by side; a slot is one test's alone.
[ "$slot" = main ] || vk_slot_clear "$slot"
exec "$VK_WINE" "$@"
