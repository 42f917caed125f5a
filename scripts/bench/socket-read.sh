#!/usr/bin/env bash
# Loopback throughput of CBufferSocket::Read under wine, against plain receives of the same
# block size. Builds first; prints the figures.
set -euo pipefail
source "$(dirname "$0")/../common.sh"
bash "$VK_ROOT/scripts/build.sh" >/dev/null
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
trap vk_wine_stop EXIT
"$VK_WINE" "$VK_BUILD/bin/SocketReadBench.exe"
