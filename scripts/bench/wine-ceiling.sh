# The ceiling of a transfer under wine, shared by the transfer benchmarks: RawSocketBench.exe
# sends or receives the same number of bytes over loopback with plain calls against a native
# peer, with no engine in between: 64 KB calls, or calls and socket buffers of a given size
# (the engine's own, for a ceiling that means something for it). Sourced after wine-env.sh, by a script that sets
# $work (a scratch folder) and defines fail MESSAGE (which ends the script).
#   vk_wine_run PROGRAM ARGS...      output in $work/out; a death or hang is fatal
#   vk_wine_ceiling BYTES PORT [BLOCK]   milliseconds into $ceiling_up and $ceiling_down
vk_ceiling_peer_pid=

# A wine program with a time limit: a dead wine server leaves its clients waiting for ever.
vk_wine_run() {
    local rc=0
    timeout --kill-after=10 "${VK_BENCH_LIMIT:-1800}" "$VK_WINE" "$@" >"$work/out" 2>"$work/err" || rc=$?
    [ "$rc" = 0 ] || fail "$(basename "$1") ended with status $rc: $(tr -d '\r' <"$work/err" | tail -3)"
}

# Ends a peer that is still waiting; for the caller's exit trap.
vk_ceiling_stop() {
    [ -n "$vk_ceiling_peer_pid" ] && kill "$vk_ceiling_peer_pid" 2>/dev/null
    vk_ceiling_peer_pid=
    return 0
}

# A native peer that takes (sink) or gives (source) BYTES on one connection, in the background.
# Returns once it listens: a fixed pause was too short for a peer starting on a loaded machine,
# and the wine program then found no one to connect to while the script waited for the peer
# for ever. The peer gives up after a minute without a connection.
vk_ceiling_peer() {
    rm -f "$work/peer.out"
    python3 - "$1" "$2" "$3" >"$work/peer.out" 2>&1 <<'PY' &
import socket, sys
mode, port, total = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
ls = socket.socket(); ls.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
ls.bind(("127.0.0.1", port)); ls.listen(1); ls.settimeout(60); print("ready", flush=True)
c, _ = ls.accept(); c.settimeout(600)
if mode == "sink":
    while c.recv(1 << 20):
        pass
else:
    block = b"x" * (1 << 20); left = total
    while left > 0:
        n = c.send(block[:min(left, len(block))]); left -= n
c.close()
PY
    vk_ceiling_peer_pid=$!
    local _
    for _ in $(seq 300); do
        grep -q '^ready' "$work/peer.out" 2>/dev/null && return 0
        kill -0 "$vk_ceiling_peer_pid" 2>/dev/null || break
        sleep 0.1
    done
    fail "the loopback peer on port $2 did not start: $(tail -3 "$work/peer.out" 2>/dev/null)"
}

# One raw transfer in direction MODE (send|recv); its milliseconds into $ceiling_ms.
vk_ceiling_once() {
    local mode="$1" port="$2" bytes="$3" block="${4:-}"
    vk_ceiling_peer "$([ "$mode" = send ] && echo sink || echo source)" "$port" "$bytes"
    vk_wine_run "$VK_BUILD/bin/RawSocketBench.exe" "$mode" "$port" "$bytes" $block
    wait "$vk_ceiling_peer_pid" || fail "the loopback peer on port $port failed: $(tail -3 "$work/peer.out")"
    vk_ceiling_peer_pid=
    ceiling_ms="$(tr -d '\r' <"$work/out" | sed -n 's/raw_ms=//p')"
    [ -n "$ceiling_ms" ] || fail "RawSocketBench printed no time"
}

vk_wine_ceiling() {
    local bytes="$1" port="$2" block="${3:-}"
    vk_ceiling_once send "$port" "$bytes" "$block"; ceiling_up=$ceiling_ms
    vk_ceiling_once recv "$port" "$bytes" "$block"; ceiling_down=$ceiling_ms
}
