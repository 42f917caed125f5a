#!/usr/bin/env bash
# Starts or stops the ProFTPD servers of the FTP tests, on 127.0.0.1 at ports counted from
# VK_PORT_BASE: +70 explicit FTPS, +71 implicit FTPS, +74 explicit FTPS in active mode only (which connects from the port below its own, +73).
# Like many servers in use, they demand that every data connection resumes the TLS session of
# its control connection. Passive ranges lie at +80..+89. The port base is written to
# RUNTIME_DIR/port-base: wine hides VK_* variables from the tests.
#   proftpd.sh start|stop RUNTIME_DIR [USER PASSWORD]
set -euo pipefail
action="$1"
run="$2"
user="${3:-vkftptest}"
password="${4:-}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/peers.sh"
vk_peer_failures_speak
base="$VK_PORT_BASE"

stop() {
    for pidfile in "$run"/*.pid; do
        [ -f "$pidfile" ] || continue
        kill "$(cat "$pidfile")" 2>/dev/null || true
        rm -f "$pidfile"
    done
}

# The account lives in a file of the server's own, mapped to the unprivileged user nobody.
write_account() {
    local hash; hash="$(openssl passwd -6 "$password")"
    echo "$user:$hash:65534:65534::$home:/bin/false" >"$run/passwd"
    chmod 600 "$run/passwd"
}

ensure_certificate() {
    [ -f "$run/server.pem" ] && return 0
    vk_peer_quiet "the FTPS servers' certificate" openssl req -x509 -newkey rsa:2048 -nodes -days 3650 \
        -subj "/CN=127.0.0.1" -keyout "$run/server.key" -out "$run/server.pem"
}

write_config() {
    local name="$1" port="$2" pasv_min="$3"; shift 3
    cat >"$run/$name.conf" <<CONF
ServerType standalone
ServerName "vaultkeep test"
DefaultAddress 127.0.0.1
SocketBindTight on
UseIPv6 off
Port $port
PassivePorts $pasv_min $((pasv_min + 4))
User nobody
Group nogroup
PidFile $run/$name.server-pid
ScoreboardFile $run/$name.scoreboard
DelayTable none
WtmpLog off
TransferLog none
SystemLog $run/$name.log
UseReverseDNS off
ModulePath $prefix/usr/lib/proftpd
AuthOrder mod_auth_file.c
AuthUserFile $run/passwd
RequireValidShell off
DefaultRoot ~
AllowOverwrite on
MaxInstances 100
LoadModule mod_tls.c
TLSEngine on
TLSRequired on
TLSProtocol TLSv1.2 TLSv1.3
TLSRSACertificateFile $run/server.pem
TLSRSACertificateKeyFile $run/server.key
TLSVerifyClient off
TLSLog $run/$name-tls.log
CONF
    for line in "$@"; do printf '%b\n' "$line" >>"$run/$name.conf"; done
}

start() {
    vk_check_port_base
    stop
    mkdir -p "$run"
    ensure_certificate
    prefix="$(bash "$here/../../scripts/deps/proftpd.sh")"
    # The server enters the home as the logged-in account.
    home="$(vk_peer_folder "$run" home)"
    echo "$base" >"$run/port-base"
    chmod 755 "$run"
    chown nobody:nogroup "$home"
    write_account
    write_config explicit $((base + 70)) $((base + 80))
    write_config implicit $((base + 71)) $((base + 85)) "TLSOptions UseImplicitSSL"
    write_config active   $((base + 74)) $((base + 80)) "<Limit PASV EPSV>\n  DenyAll\n</Limit>"
    for name in explicit implicit active; do
        # -n: in the foreground; its own process, so that stop ends exactly this server.
        LD_LIBRARY_PATH="$prefix/usr/lib/x86_64-linux-gnu" \
            "$prefix/usr/sbin/proftpd" -n -q -c "$run/$name.conf" >"$run/$name.out" 2>&1 &
        echo $! >"$run/$name.pid.start"
    done
    for name in explicit implicit active; do mv "$run/$name.pid.start" "$run/$name.pid"; done
    vk_wait_for_port $((base + 70)) "ProFTPD (explicit)" "$run/explicit.log" &&
        vk_wait_for_port $((base + 71)) "ProFTPD (implicit)" "$run/implicit.log" &&
        vk_wait_for_port $((base + 74)) "ProFTPD (active)" "$run/active.log" || { stop; exit 1; }
}

case "$action" in
    start) start ;;
    stop) stop; vk_remove_peer_folders "$run" ;;
    *) echo "usage: $0 start|stop RUNTIME_DIR" >&2; exit 2 ;;
esac
