#!/usr/bin/env bash
# Measures the request channel between two processes under wine: round trip of a small request
# and throughput of 1 MB and 16 MB messages. Builds first; prints the figures.
set -euo pipefail
source "$(dirname "$0")/../common.sh"
bash "$VK_ROOT/scripts/build.sh" >/dev/null
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
trap vk_wine_stop EXIT
"$VK_WINE" "$VK_BUILD/bin/ChannelBench.exe"
