#!/usr/bin/env bash
# The product as a user starts its operations, against the engine asked directly:
#   - a full backup of the engine benchmark's 10,000 files of mixed sizes (~530 MB) into a local
#     folder, started from vk's toolbar until vk's window shows the engine idle again, against
#     the same backup requested of vke.exe over the channel until the engine is idle again;
#   - the user's folder deleted and brought back by Restore Selected on the set's root in vk's
#     set view, against the same restore request sent to the engine (ProductBench);
#   - vk and vke left idle with that set, as a share of one core (idle-cost.sh).
# Goals: from the windows within 1.1x the engine's time; idle together under 1% of one core.
# Every time is the better of RUNS runs, the two ways taking turns; the load goes with each.
#   scripts/bench/product.sh [FILES] [RUNS] [IDLE_SECONDS]   (defaults: 10000, 2, 60)
set -euo pipefail
source "$(dirname "$0")/../common.sh"
source "$(dirname "$0")/bench-data.sh"
vk_bench_in_display "$0" "$@"
shift
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
files="${1:-10000}"
runs="${2:-2}"
idle="${3:-60}"
work="$VK_BUILD/bench-product"
fail() { echo "product: $*" >&2; exit 1; }
source "$VK_ROOT/scripts/bench/wine-ceiling.sh"
source "$VK_ROOT/scripts/bench/idle-cost.sh"
trap 'vk_wine_stop; rm -rf "$work"' EXIT
source "$VK_ROOT/scripts/bench/bench-tools.sh"

echo "making the set..."
rm -rf "$work"
mkdir -p "$work/set/Docs" "$work/original"
vk_bench_mixed_files "$work/set/Docs" 18 "$files"
cp -a "$work/set/Docs" "$work/original/Docs"
set_mb=$(du -sb --apparent-size "$work/set/Docs" | awk '{ printf "%.0f", $1 / 1048576 }')
sync

declare -A backup restore
for run in $(seq "$runs"); do
    for way in engine windows; do
        rm -rf "$work/store"; mkdir -p "$work/store"; sync
        vk_wine_run "$VK_BUILD/bin/ProductBench.exe" "$way" "$(win "$work/set/Docs")" "$(win "$work/store")"
        line="$(tr -d '\r' <"$work/out")"
        echo "$way run $run: $line | load $(load)"
        diff -r "$work/original/Docs" "$work/set/Docs" >/dev/null || fail "the restore through the $way differs from the set"
        backup[$way]=$(lower "${backup[$way]:-1e9}" "$(echo "$line" | field backup_s)")
        restore[$way]=$(lower "${restore[$way]:-1e9}" "$(echo "$line" | field restore_s)")
    done
done
rm -rf "$work/store" "$work/original"

vk_bench_idle_cost "$work/set/Docs" "$work/idle-store" "$idle"
echo "idle over ${idle_seconds} s: vk ${idle_vk}%, vke ${idle_vke}%, together ${idle_both}% of one core; wine server ${idle_server}% | load $(load)"

echo
echo "$files files of $set_mb MB; better of $runs runs each; load now $(load)"
awk -v be="${backup[engine]}" -v bw="${backup[windows]}" -v re="${restore[engine]}" -v rw="${restore[windows]}" 'BEGIN {
    printf "%-30s %10s %10s %8s %s\n", "operation", "engine", "windows", "ratio", "goal"
    printf "%-30s %9.2fs %9.2fs %8.3f %s\n", "full backup to a folder", be, bw, bw / be, "<= 1.1"
    printf "%-30s %9.2fs %9.2fs %8.3f %s\n", "restore of the lost folder", re, rw, rw / re, "<= 1.1"
}'
echo "vk and vke idle: ${idle_both}% of one core (goal 1%), the wine server serving them ${idle_server}% besides"
