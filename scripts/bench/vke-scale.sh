#!/usr/bin/env bash
# The engine program vke.exe at a user's scale, for sets of one-line files in 1,000 folders
# (10,000, 100,000 and 300,000 files by default), each driven over the channel by VkeBench.exe:
#   - the first backup of the set into a local folder, then the better of two runs that find
#     nothing changed (each with the refresh that follows it and the saving of the settings);
#   - the platform's floor for learning that nothing changed: a wine program that lists every
#     folder of the set once with FindFirstFileA/FindNextFileA (FolderScanBench list), and the
#     same listing with every file opened for reading and closed (FolderScanBench open), the look
#     that also finds files another program holds open for writing;
#   - the peak working set of the engine's process over the three runs.
# Goals: no change within 3x the listing; peak working set under 150 MB at 100,000 files, and
# growing with the records rather than with the work of a run. The load average goes with each
# figure; runs of 300,000 files take many minutes.
#   scripts/bench/vke-scale.sh [WORK_FOLDER] [COUNTS...]   (default build/bench-vke-scale)
set -euo pipefail
source "$(dirname "$0")/../common.sh"
source "$(dirname "$0")/bench-data.sh"
vk_bench_in_display "$0" "$@"
shift
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
work="$(realpath -m "${1:-$VK_BUILD/bench-vke-scale}")"
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 100000 300000)
fail() { echo "vke-scale: $*" >&2; exit 1; }
source "$VK_ROOT/scripts/bench/wine-ceiling.sh"
trap 'vk_wine_stop; rm -rf "$work"' EXIT

source "$VK_ROOT/scripts/bench/bench-tools.sh"
# The better of two runs of FolderScanBench MODE over the tree, in seconds.
floor() {
    local best=1e9 seconds run
    for run in 1 2; do
        vk_wine_run "$VK_BUILD/bin/FolderScanBench.exe" "$1" "$(win "$2")"
        seconds="$(tr -d '\r' <"$work/out" | field seconds)"
        [ "$(tr -d '\r' <"$work/out" | field files)" = "$3" ] || fail "FolderScanBench $1 did not find every file"
        best=$(lower "$best" "$seconds")
    done
    echo "$best"
}

rows=()
for count in "${counts[@]}"; do
    rm -rf "$work"
    mkdir -p "$work/set" "$work/store"
    echo "making $count files..."
    vk_bench_tiny_files "$work/set" "$count"
    sync
    list_s=$(floor list "$work/set" "$count")
    open_s=$(floor open "$work/set" "$count")
    echo "floor, $count files: list $list_s s, list and open $open_s s | load $(load)"
    vk_wine_run "$VK_BUILD/bin/VkeBench.exe" nochange "$(win "$work/set")" "$(win "$work/store")"
    line="$(tr -d '\r' <"$work/out")"
    echo "vke.exe, $count files: $line | load $(load)"
    [ "$(echo "$line" | field backed_up)" = "$count" ] || fail "the set of $count files was not backed up whole"
    rows+=("$count $(echo "$line" | field first_s) $(echo "$line" | field nochange_s) $list_s $open_s $(echo "$line" | field peak_ws_mb) $(echo "$line" | field nochange_run) $(echo "$line" | field nochange_refresh) $(load | cut -d' ' -f1)")
done

echo
echo "vke.exe over sets of one-line files in 1,000 folders; load now $(load)"
printf '%8s %10s %11s %9s %9s %8s %10s %9s %8s %6s\n' files "first (s)" "no chg (s)" "list (s)" "x list" "open (s)" "x open" "peak MB" "parts" load
for row in "${rows[@]}"; do
    echo "$row" | awk '{ printf "%8d %10.2f %11.2f %9.2f %9.2f %8.2f %10.2f %9.1f  %.1f+%.1f %6.1f\n", $1, $2, $3, $4, $3 / $4, $5, $3 / $5, $6, $7, $8, $9 }'
done
echo "goals: no change within 3x the listing; peak under 150 MB at 100,000 files"
echo "(parts of the no-change run: the change search with the backup that finds nothing, then the refresh with the settings save)"
