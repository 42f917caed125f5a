#!/usr/bin/env bash
# The backup-set explorer's owner-data list at 100,000 rows, against the same list control with
# no owner drawing (the platform's floor), each step with the paint that follows it: filling,
# scrolling a page, sorting by each of the four columns (the owner's sort of its rows included,
# the same in both) and a resize with percentage columns. The best of three runs per step.
# Goals: within 1.5x the floor, and no step above 100 ms.
#   scripts/bench/list.sh
set -euo pipefail
source "$(dirname "$0")/../common.sh"
vk_bench_in_display "$0" "$@"
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
trap vk_wine_stop EXIT

"$VK_WINE" "$VK_BUILD/bin/ListBench.exe" </dev/null | tr -d '\r'
