# vk and the engine left idle: the CPU time that each of them, and the wine server serving them,
# spends meanwhile, as a share of one core (Linux's own count of the processes' time,
# /proc/PID/stat). Sourced by a benchmark script inside its display, with the wine prefix ready
# and fail() and load() defined.
#   vk_bench_idle_cost TREE STORE SECONDS
#       VkFrameBench's idle run (the engine with the set over the Linux folder TREE, backed up once
#       into STORE, and vk shown); sets idle_vk, idle_vke, idle_both and idle_server (percent of
#       one core) and idle_seconds (the time measured, after a settling of 5 s)

# The processes of this prefix whose program is NAME (wine names them by their Windows path).
vk_bench_prefix_pids() {
    local name="$1" pid
    for pid in $(pgrep -f "$name" || true); do
        { tr '\0' '\n' <"/proc/$pid/environ" | grep -qx "WINEPREFIX=$WINEPREFIX"; } 2>/dev/null || continue
        tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -1 | grep -qiE "(^|[\\\\/])$name\$" && echo "$pid"
    done
}

# User and system time of the processes, in clock ticks.
vk_bench_ticks() {
    local total=0 pid ticks
    for pid in "$@"; do
        # A process that ended since it was found counts no more.
        ticks=$(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null) || continue
        total=$((total + ticks))
    done
    echo "$total"
}

vk_bench_share() { awk -v t="$1" -v hz="$(getconf CLK_TCK)" -v s="$2" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }

vk_bench_idle_cost() {
    local tree="$1" store="$2" seconds="$3" out err pid vk_pids vke_pids server_pids vk0 vke0 server0 vk1 vke1 server1
    out="$(mktemp)" err="$(mktemp)"
    rm -rf "$store"
    mkdir -p "$store"
    timeout --kill-after=10 $((seconds + 1800)) "$VK_WINE" "$VK_BUILD/bin/VkFrameBench.exe" idle \
        "$(echo "Z:$tree" | tr / '\\')" "$(echo "Z:$store" | tr / '\\')" "$seconds" >"$out" 2>"$err" &
    pid=$!
    until grep -q idle_ready "$out" 2>/dev/null; do
        kill -0 "$pid" 2>/dev/null || fail "the idle run ended early: $(tail -3 "$err")"
        sleep 1
    done
    # Settled: the first polls and paints are over.
    sleep 5
    vk_pids="$(vk_bench_prefix_pids vk.exe)"
    vke_pids="$(vk_bench_prefix_pids vke.exe)"
    server_pids="$(vk_bench_prefix_pids "wineserver(64)?")"
    [ -n "$vk_pids" ] && [ -n "$vke_pids" ] && [ -n "$server_pids" ] ||
        { kill "$pid" 2>/dev/null; fail "vk.exe, vke.exe or the wine server not found among the prefix's processes"; }
    vk0=$(vk_bench_ticks $vk_pids) vke0=$(vk_bench_ticks $vke_pids) server0=$(vk_bench_ticks $server_pids)
    idle_seconds=$((seconds - 10))
    sleep "$idle_seconds"
    vk1=$(vk_bench_ticks $vk_pids) vke1=$(vk_bench_ticks $vke_pids) server1=$(vk_bench_ticks $server_pids)
    wait "$pid" || fail "the idle run failed: $(tail -3 "$err")"
    rm -f "$out" "$err"
    idle_vk=$(vk_bench_share $((vk1 - vk0)) "$idle_seconds")
    idle_vke=$(vk_bench_share $((vke1 - vke0)) "$idle_seconds")
    idle_server=$(vk_bench_share $((server1 - server0)) "$idle_seconds")
    idle_both=$(vk_bench_share $((vk1 - vk0 + vke1 - vke0)) "$idle_seconds")
}
