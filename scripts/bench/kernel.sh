#!/usr/bin/env bash
# Measures the engine's kernel from a client process under wine: round trips of the status
# request and of the listing of a folder of 10,000 files, idle and while a backup runs, beside the
# platform's floor for that listing (the same folder listed once with FindFirstFileA/FindNextFileA).
# Goal: the listing request under 50 ms while idle.
# Builds first; prints the figures.
set -euo pipefail
source "$(dirname "$0")/../common.sh"
bash "$VK_ROOT/scripts/build.sh" >/dev/null
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
trap vk_wine_stop EXIT
"$VK_WINE" "$VK_BUILD/bin/KernelBench.exe"
