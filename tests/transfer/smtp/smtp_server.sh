#!/usr/bin/env bash
# Starts or stops one SMTP test server (smtp_server.py) on 127.0.0.1.
#   smtp_server.sh start FOLDER PORT_OFFSET plain|starttls USER PASSWORD
#   smtp_server.sh stop FOLDER
# The port is VK_PORT_BASE + PORT_OFFSET. FOLDER receives the pid, the log, the recorded mail
# and, for starttls, the server's certificate (cert.pem) that the tests trust.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../../scripts/peers.sh"
vk_peer_failures_speak
action="$1" folder="$2"

stop() {
    if [ -f "$folder/pid" ]; then
        kill "$(cat "$folder/pid")" 2>/dev/null || true
        rm -f "$folder/pid"
    fi
}

case "$action" in
start)
    offset="$3" mode="$4" user="$5" password="$6"
    port=$((VK_PORT_BASE + offset))
    vk_check_port_base
    stop
    rm -rf "$folder"
    mkdir -p "$folder"
    tls=()
    if [ "$mode" = starttls ]; then
        vk_peer_quiet "the SMTP server's certificate" openssl req -x509 -newkey rsa:2048 -nodes -days 2 \
            -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
            -keyout "$folder/key.pem" -out "$folder/cert.pem"
        tls=(--cert "$folder/cert.pem" --key "$folder/key.pem")
    fi
    echo "$port" >"$folder/port"
    # Debian's interpreter: the aiosmtpd package is installed for it, not for other pythons on PATH.
    setsid /usr/bin/python3 "$here/smtp_server.py" --folder "$folder" --port "$port" \
        --user "$user" --password "$password" "${tls[@]}" >"$folder/server.log" 2>&1 </dev/null &
    echo $! >"$folder/pid"
    for _ in $(seq 100); do
        [ -f "$folder/ready" ] && vk_wait_for_port "$port" "the SMTP test server" "$folder/server.log" && exit 0
        kill -0 "$(cat "$folder/pid")" 2>/dev/null || break
        sleep 0.1
    done
    echo "SMTP test server did not start on port $port:" >&2
    cat "$folder/server.log" >&2
    stop
    exit 1
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop FOLDER ..." >&2
    exit 2
    ;;
esac
