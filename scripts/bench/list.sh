#!/usr/bin/env bash
# The backup-set explorer's owner-data list at 100,000 rows, against the same list control with
# no owner drawing (the platform's floor), each step with the paint that follows it: filling,
# scrolling a page, sorting by each of the four columns (the owner's sort of its rows included,
# the same in both) and a resize with percentage columns. The best of three runs per step.
# Goals: within 1.5x the floor, and no step above 100 ms.
#   scripts/bench/list.sh
set -euo pipefail
source "$(dirname "$0")/../common.sh"
if [ "${1:-}" != "--inside-display" ]; then
    bash "$VK_ROOT/scripts/build.sh" >/dev/null
    # The lists are windows: the wine server must start inside a display.
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside-display "$@"
fi
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
trap vk_wine_stop EXIT

"$VK_WINE" "$VK_BUILD/bin/ListBench.exe" </dev/null | tr -d '\r'
