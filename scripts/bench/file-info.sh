#!/usr/bin/env bash
# The engine's record of backed-up files filled with 100,000 records in 1,000 folders: the time
# of a pass of look-ups, of updates, of full transfer records (which also ask the disk), of the
# counts by state, of one folder's listing (median over 100 folders, against a scan of every
# record), of saving and loading the settings file, and the memory the record takes.
# Goals: each pass well under 1 s under wine, one listing under 10 ms, the record under 100 MB.
#   scripts/bench/file-info.sh
set -euo pipefail
source "$(dirname "$0")/../common.sh"
bash "$VK_ROOT/scripts/build.sh" >/dev/null
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
trap vk_wine_stop EXIT

"$VK_WINE" "$VK_BUILD/bin/FileInfoBench.exe" </dev/null | tr -d '\r'
