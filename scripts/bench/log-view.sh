#!/usr/bin/env bash
# The log view with the log of one backup of 100,000 files (200,000 lines), polled by its own
# timer while a second thread probes the window every 50 ms: the time until the log's last line
# shows, the longest poll, the longest wait of a probe and a poll with nothing new. Goals: shown
# within 2 s, every probe answered within 200 ms.
#   scripts/bench/log-view.sh
set -euo pipefail
source "$(dirname "$0")/../common.sh"
bash "$VK_ROOT/scripts/build.sh" >/dev/null
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
work="$(mktemp -d)"
trap 'vk_wine_stop; rm -rf "$work"' EXIT
xvfb-run -a "$VK_WINE" "$VK_BUILD/bin/LogViewBench.exe" "Z:${work//\//\\}\\backup.log" | tr -d '\r'
