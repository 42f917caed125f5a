#!/usr/bin/env bash
# The user's program vk.exe with the engine holding a set of FILES small files (backed up once):
#   - from the start of vk.exe to its frame's first complete paint, against the class library's
#     demo program to its first paint (the platform's floor for a program of the library), and
#     vk's working set once painted;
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
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
files="${1:-100000}"
seconds="${2:-60}"
runs="${3:-3}"
work="$(mktemp -d)"
fail() { echo "vk-frame: $*" >&2; exit 1; }
source "$VK_ROOT/scripts/bench/wine-ceiling.sh"
bench_pid=
trap '[ -n "$bench_pid" ] && kill "$bench_pid" 2>/dev/null; vk_wine_stop; rm -rf "$work"' EXIT
win() { echo "Z:$1" | tr / '\\'; }
field() { tr -d '\r' | sed -n "s/.*[ =]$1=\([0-9.-]*\).*/\1/p; s/^$1=\([0-9.-]*\).*/\1/p" | head -1; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "making the set of $files files..."
mkdir -p "$work/set" "$work/store"
vk_bench_tiny_files "$work/set" "$files"
sync

vk_wine_run "$VK_BUILD/bin/VkFrameBench.exe" start "$(win "$work/set")" "$(win "$work/store")" "$runs"
line="$(tr -d '\r' <"$work/out")"
echo "first paint: $line | load $(load)"

# The processes of this prefix whose program is NAME (wine names them by their Windows path).
prefix_pids() {
    local name="$1" pid
    for pid in $(pgrep -f "$name" || true); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
        tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -1 | grep -qiE "(^|[\\\\/])$name\$" && echo "$pid"
    done
}
# User and system time of the processes, in clock ticks.
ticks() {
    local total=0 pid
    for pid in "$@"; do
        total=$((total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat")))
    done
    echo "$total"
}
share() { awk -v t="$1" -v hz="$(getconf CLK_TCK)" -v s="$2" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }

rm -rf "$work/store"
mkdir -p "$work/store"
timeout --kill-after=10 $((seconds + 1800)) "$VK_WINE" "$VK_BUILD/bin/VkFrameBench.exe" idle \
    "$(win "$work/set")" "$(win "$work/store")" "$seconds" >"$work/idle" 2>"$work/idle.err" &
bench_pid=$!
until grep -q idle_ready "$work/idle" 2>/dev/null; do
    kill -0 "$bench_pid" 2>/dev/null || fail "the idle run ended early: $(tail -3 "$work/idle.err")"
    sleep 1
done
# Settled: the first polls and paints are over.
sleep 5
vk_pids="$(prefix_pids vk.exe)"
vke_pids="$(prefix_pids vke.exe)"
server_pids="$(prefix_pids "wineserver(64)?")"
[ -n "$vk_pids" ] && [ -n "$vke_pids" ] && [ -n "$server_pids" ] ||
    fail "vk.exe, vke.exe or the wine server not found among the prefix's processes"
vk0=$(ticks $vk_pids) vke0=$(ticks $vke_pids) server0=$(ticks $server_pids)
measured=$((seconds - 10))
sleep "$measured"
vk1=$(ticks $vk_pids) vke1=$(ticks $vke_pids) server1=$(ticks $server_pids)
wait "$bench_pid" || fail "the idle run failed: $(tail -3 "$work/idle.err")"
bench_pid=
vk_cpu=$(share $((vk1 - vk0)) "$measured")
vke_cpu=$(share $((vke1 - vke0)) "$measured")
server_cpu=$(share $((server1 - server0)) "$measured")
both=$(share $((vk1 - vk0 + vke1 - vke0)) "$measured")
echo "idle over ${measured} s: vk ${vk_cpu}%, vke ${vke_cpu}%, together ${both}% of one core; wine server ${server_cpu}% | load $(load)"

echo
echo "vk start to first complete paint: $(echo "$line" | field vk_paint_s) s, the demo program's $(echo "$line" | field demo_paint_s) s: $(echo "$line" | field ratio)x (goal 2x)"
echo "vk working set once painted: $(echo "$line" | field vk_ws_mb) MB (goal 60 MB), engine holding $(echo "$line" | field files) files"
echo "vk and vke idle: ${both}% of one core (goal 1%), the wine server serving them ${server_cpu}% besides"
