#!/usr/bin/env bash
# Lost wake-ups of socket waits under wine: SocketWakeBench.exe reads many short transfers from
# a native peer (small pieces, then the data connection's end and a reply on the control
# connection at the same moment), once with each socket in the read set of its select only and
# once with it in the read and the error set, and counts the selects that slept through data
# or an end that was waiting. A wine prefix of its own: the second form has brought wine's
# server down on long runs, which ends every program of the prefix.
#   scripts/bench/socket-wake.sh [ROUNDS]   (default 3000 per form)
set -euo pipefail
source "$(dirname "$0")/../common.sh"
bash "$VK_ROOT/scripts/build.sh" >/dev/null
export WINEPREFIX="$VK_BUILD/wineprefix-wake"
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
work="$VK_BUILD/bench-wake"
rounds="${1:-3000}"
port=$((VK_PORT_BASE + 95))
peer_pid=
trap '[ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null; vk_wine_stop' EXIT
rm -rf "$work"
mkdir -p "$work"

for mode in ${VK_WAKE_MODES:-read read-error}; do
    python3 - "$port" >"$work/peer.out" 2>&1 <<'PY' &
import random, socket, sys, time
ls = socket.socket(); ls.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
ls.bind(("127.0.0.1", int(sys.argv[1]))); ls.listen(4); ls.settimeout(60)
print("ready", flush=True)
control, _ = ls.accept()
rng = random.Random(23)
while True:
    try:
        data, _ = ls.accept()
    except (socket.timeout, OSError):
        break
    for _ in range(rng.choice([0, 0, 1, 2, 6])):
        data.sendall(rng.randbytes(rng.choice([5, 29, 517, 16413, rng.randint(1, 20000)])))
        if rng.random() < 0.2:
            time.sleep(0.001)
    # The data connection's end and the final reply at the same moment, in either order.
    if rng.random() < 0.5:
        data.close(); control.sendall(b"226 Transfer complete.\r\n")
    else:
        control.sendall(b"226 Transfer complete.\r\n"); data.close()
PY
    peer_pid=$!
    for _ in $(seq 100); do grep -q ready "$work/peer.out" 2>/dev/null && break; sleep 0.1; done
    grep -q ready "$work/peer.out" 2>/dev/null ||
        { echo "socket-wake: the peer did not listen on port $port: $(tail -3 "$work/peer.out")" >&2; exit 1; }
    rc=0
    timeout --kill-after=10 "${VK_BENCH_LIMIT:-600}" "$VK_WINE" "$VK_BUILD/bin/SocketWakeBench.exe" "$mode" "$port" "$rounds" \
        >"$work/out" 2>"$work/err" || rc=$?
    kill "$peer_pid" 2>/dev/null || true
    wait "$peer_pid" 2>/dev/null || true
    peer_pid=
    line="$(tr -d '\r' <"$work/out")"
    echo "${line:-mode=$mode: no result} (status $rc, load $(cut -d' ' -f1-3 /proc/loadavg))"
    [ "$rc" = 0 ] || tail -3 "$work/err" | tr -d '\r'
done
