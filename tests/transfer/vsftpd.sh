#!/usr/bin/env bash
# Starts or stops the vsftpd servers of the FTP tests, on 127.0.0.1 at ports counted from
# VK_PORT_BASE: +1 plain, +2 explicit FTPS, +3 implicit FTPS, +4 plain with ASCII mode honoured,
# +5 active mode only. Passive ranges lie at +10..+39.
# The port base is written to RUNTIME_DIR/port-base: wine hides VK_* variables from the tests.
#   vsftpd.sh start|stop RUNTIME_DIR [USER PASSWORD]
#   vsftpd.sh remove-account [USER]
# Adds a system account: USER (vkftptest) with the home /var/lib/vaultkeep-ftp-test, made when
# missing. Stopping leaves it, because parallel runs on one machine share it; remove-account
# deletes it and its home once no run needs them any more.
set -euo pipefail
action="$1"
run="${2:-}"
user="${3:-vkftptest}"
password="${4:-}"
source "$(dirname "$0")/../../scripts/peers.sh"
vk_peer_failures_speak
base="$VK_PORT_BASE"

stop() {
    local pidfile pid
    for pidfile in "$run"/*.pid; do
        [ -f "$pidfile" ] || continue
        kill "$(cat "$pidfile")" 2>/dev/null || true
        rm -f "$pidfile"
    done
    # A session may outlive its server (one that a test froze, or whose client never closed) and
    # keeps the server's listening socket: a later run on these ports would meet a server that
    # never answers. This run's sessions are known by their configuration's path.
    for pid in $(pgrep -fx "/usr/sbin/vsftpd $run/(plain|explicit|implicit|ascii|active)\.conf" || true); do
        kill -KILL "$pid" 2>/dev/null || true
    done
}

# A local account for the logins; vsftpd checks it through PAM, which wants a listed shell.
# Its home is one fixed folder for every clone and build folder on the machine (vsftpd enters
# it before local_root): a home inside one run's folder breaks every other run once that is gone.
account_home=/var/lib/vaultkeep-ftp-test
ensure_user() {
    mkdir -p "$account_home"
    chmod 755 "$account_home"
    if ! id "$user" >/dev/null 2>&1; then
        useradd -M -d "$account_home" -s /bin/bash "$user"
    elif [ "$(getent passwd "$user" | cut -d: -f6)" != "$account_home" ]; then
        usermod -d "$account_home" "$user"
    fi
    echo "$user:$password" | chpasswd
}

# The server's key and certificate stay as long as the runtime folder, so that a client which
# remembered the certificate keeps trusting it from one run to the next.
ensure_certificate() {
    [ -f "$run/server.pem" ] && return 0
    vk_peer_quiet "the FTPS servers' certificate" openssl req -x509 -newkey rsa:2048 -nodes -days 3650 \
        -subj "/CN=127.0.0.1" -keyout "$run/server.key" -out "$run/server.pem"
}

write_config() {
    local name="$1" port="$2" pasv_min="$3"; shift 3
    cat >"$run/$name.conf" <<EOF
listen=YES
listen_ipv6=NO
background=NO
listen_address=127.0.0.1
listen_port=$port
seccomp_sandbox=NO
secure_chroot_dir=$empty
pam_service_name=vsftpd
local_enable=YES
write_enable=YES
local_umask=022
local_root=$home
chroot_local_user=YES
allow_writeable_chroot=YES
anonymous_enable=YES
anon_root=$anon
no_anon_password=YES
anon_upload_enable=NO
anon_mkdir_write_enable=NO
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port=$pasv_min
pasv_max_port=$((pasv_min + 5))
port_enable=YES
connect_from_port_20=NO
use_localtime=NO
xferlog_enable=YES
vsftpd_log_file=$run/$name.log
dual_log_enable=NO
max_per_ip=0
max_clients=0
EOF
    for line in "$@"; do echo "$line" >>"$run/$name.conf"; done
}

tls_lines=(ssl_enable=YES "rsa_cert_file=$run/server.pem" "rsa_private_key_file=$run/server.key"
           ssl_ciphers=HIGH allow_anon_ssl=YES force_local_logins_ssl=YES force_local_data_ssl=YES)

start() {
    vk_check_port_base
    stop
    mkdir -p "$run"
    ensure_certificate
    # The server enters these as the logged-in account.
    empty="$(vk_peer_folder "$run" empty)"
    home="$(vk_peer_folder "$run" home)"
    anon="$(vk_peer_folder "$run" anon)"
    echo "$base" >"$run/port-base"
    chmod 755 "$run" "$empty" "$anon"
    ensure_user
    chown "$user" "$home"
    echo "read-only area" >"$anon/readme.txt"
    write_config plain    $((base + 1)) $((base + 10))
    write_config explicit $((base + 2)) $((base + 16)) "${tls_lines[@]}"
    write_config implicit $((base + 3)) $((base + 22)) "${tls_lines[@]}" implicit_ssl=YES
    write_config ascii    $((base + 4)) $((base + 28)) ascii_upload_enable=YES ascii_download_enable=YES
    write_config active   $((base + 5)) $((base + 34)) pasv_enable=NO
    for name in plain explicit implicit ascii active; do
        /usr/sbin/vsftpd "$run/$name.conf" >"$run/$name.out" 2>&1 &
        echo $! >"$run/$name.pid"
    done
    # Ready when every server takes connections.
    local port=$((base + 1))
    for name in plain explicit implicit ascii active; do
        vk_wait_for_port $port "vsftpd ($name)" "$run/$name.out" || { stop; exit 1; }
        port=$((port + 1))
    done
}

remove_account() {
    local name="${1:-vkftptest}"
    if id "$name" >/dev/null 2>&1; then
        userdel "$name"
    fi
    rm -rf "$account_home"
}

case "$action" in
    start) start ;;
    stop) stop; vk_remove_peer_folders "$run" ;;
    remove-account) remove_account "${2:-}" ;;
    *) echo "usage: $0 start|stop RUNTIME_DIR | remove-account [USER]" >&2; exit 2 ;;
esac
