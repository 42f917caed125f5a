#!/usr/bin/env bash
# The backup-set view opening a folder of 10,000 files against the real engine: from the command
# to the painted list, against the engine's folder listing (request 8) alone; the best of five.
# Goal: within 1.2x the listing plus 100 ms.
#   scripts/bench/set-view.sh
set -euo pipefail
source "$(dirname "$0")/../common.sh"
vk_bench_in_display "$0" "$@"
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
trap vk_wine_stop EXIT

"$VK_WINE" "$VK_BUILD/bin/SetViewBench.exe" 'C:\vk_set_view_bench' </dev/null | tr -d '\r'
