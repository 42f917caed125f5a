#!/usr/bin/env bash
# The user's program vk.exe with the engine holding a set of FILES small files (backed up once):
#   - from the start of vk.exe to its frame's first complete paint, against the class library's
#     demo program to its first paint (the platform's floor for a program of the library), the
#     two started in turns, best and middle of RUNS each; and vk's working set once painted;
#   - vk and the engine left idle for SECONDS: the CPU time that each of them, and the wine
#     server serving them, spends meanwhile, as a share of one core (Linux's own count of the
#     processes' time, /proc/PID/stat).
# Goals: first paint within 2x the demo's, working set under 60 MB, idle cost under 1% of a core.
#   scripts/bench/vk-frame.sh [FILES] [SECONDS] [RUNS]   (defaults: 100000, 60, 3)
set -euo pipefail
source "$(dirname "$0")/../common.sh"
source "$(dirname "$0")/bench-data.sh"
vk_bench_in_display "$0" "$@"
shift
# The idle part measures SECONDS less the first polls' settling and a margin before the run ends.
[ "${2:-60}" -gt 10 ] 2>/dev/null || { echo "vk-frame: SECONDS must be more than 10 (given: $2)" >&2; exit 1; }
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
files="${1:-100000}"
seconds="${2:-60}"
runs="${3:-3}"
work="$(mktemp -d)"
fail() { echo "vk-frame: $*" >&2; exit 1; }
source "$VK_ROOT/scripts/bench/wine-ceiling.sh"
source "$VK_ROOT/scripts/bench/idle-cost.sh"
trap 'vk_wine_stop; rm -rf "$work"' EXIT
source "$VK_ROOT/scripts/bench/bench-tools.sh"

echo "making the set of $files files..."
mkdir -p "$work/set" "$work/store"
vk_bench_tiny_files "$work/set" "$files"
sync

vk_wine_run "$VK_BUILD/bin/VkFrameBench.exe" start "$(win "$work/set")" "$(win "$work/store")" "$runs"
line="$(tr -d '\r' <"$work/out")"
echo "first paint: $line | load $(load)"

vk_bench_idle_cost "$work/set" "$work/store" "$seconds"
measured=$idle_seconds vk_cpu=$idle_vk vke_cpu=$idle_vke server_cpu=$idle_server both=$idle_both
echo "idle over ${measured} s: vk ${vk_cpu}%, vke ${vke_cpu}%, together ${both}% of one core; wine server ${server_cpu}% | load $(load)"

echo
echo "vk start to first complete paint: $(echo "$line" | field vk_paint_s) s, the demo program's $(echo "$line" | field demo_paint_s) s: $(echo "$line" | field ratio)x (goal 2x; best runs)"
echo "  middle runs: vk $(echo "$line" | field vk_median_s) s, the demo program $(echo "$line" | field demo_median_s) s: $(echo "$line" | field median_ratio)x"
echo "vk working set once painted: $(echo "$line" | field vk_ws_mb) MB (goal 60 MB; the demo program's $(echo "$line" | field demo_ws_mb) MB), engine holding $(echo "$line" | field files) files"
echo "vk and vke idle: ${both}% of one core (goal 1%), the wine server serving them ${server_cpu}% besides"
