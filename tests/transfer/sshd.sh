#!/usr/bin/env bash
# OpenSSH servers for the SFTP tests and the SFTP benchmark, on 127.0.0.1.
#   sshd.sh start DIR USER PASSWORD PASSPHRASE [OFFSET [COUNT]]
#                                starts COUNT servers (4) from port VK_PORT_BASE+OFFSET (40);
#                                runtime files under DIR
#   sshd.sh stop DIR             stops them by their process ids
#   sshd.sh remove-account USER  deletes the system accounts that start made
# The servers in port order: password or key; key and then password; the same accounts behind
# other host keys (a server whose key changed); password or key on a server without the atomic
# rename extension (it refuses posix-rename, as servers that rename only onto free names do);
# key only, for the account USER"cap", on a server that answers each read with at most 64 KB
# (sftp_read_cap.py; that account has a shell so that sshd can start the filter, and no
# password). The tests read the port base from DIR/port-base.
# Adds two system accounts, USER and USER"cap", made when missing (USER is given PASSWORD and
# no home or login shell). Stopping leaves them, because parallel runs on one machine share them;
# remove-account deletes both once no run needs them any more. USER's SFTP start folder is DIR/data
# (the path is written to DIR/data-path), with data/readonly owned by root. DIR/keys holds
# client keys: id_ed25519 and id_rsa without a passphrase, id_ed25519_pass and id_rsa_pass
# with PASSPHRASE; all four are authorized.
set -euo pipefail

source "$(dirname "$0")/../../scripts/peers.sh"
vk_peer_failures_speak
base="$VK_PORT_BASE"

fail() { echo "sshd.sh: $*" >&2; exit 1; }

make_keys() {
    local dir="$1" pass="$2"
    mkdir -p "$dir/hostkeys" "$dir/hostkeys-other" "$dir/keys"
    for set in hostkeys hostkeys-other; do
        for type in ed25519 ecdsa rsa; do
            [ -f "$dir/$set/ssh_host_${type}_key" ] ||
                ssh-keygen -q -t "$type" -N '' -C "vk-$set" -f "$dir/$set/ssh_host_${type}_key"
        done
    done
    for type in ed25519 rsa; do
        [ -f "$dir/keys/id_$type" ] || ssh-keygen -q -t "$type" -N '' -C vk-test -f "$dir/keys/id_$type"
        [ -f "$dir/keys/id_${type}_pass" ] ||
            ssh-keygen -q -t "$type" -N "$pass" -C vk-test -f "$dir/keys/id_${type}_pass"
    done
    cat "$dir"/keys/*.pub >"$dir/authorized_keys"
}

make_account() {
    local user="$1" password="$2"
    id "$user" >/dev/null 2>&1 ||
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
    echo "$user:$password" | chpasswd
    # No password can match "*", and sshd still takes keys (a locked "!" account it refuses).
    id "${user}cap" >/dev/null 2>&1 ||
        useradd --system --no-create-home --home-dir /nonexistent --shell /bin/sh "${user}cap"
    usermod -p '*' "${user}cap"
}

# The account must reach its data and its authorized keys through every parent folder; a build
# folder inside a private one (a clone under /root) cannot be reached, so they then live under
# /var/tmp.
make_data() {
    local dir="$1" user="$2" root data; root="$(vk_enterable_folder "$dir")"; data="$root/data"
    # What earlier runs left behind goes; every run starts from the same folders.
    rm -rf "$data"
    mkdir -p "$data/readonly"
    chown "$user" "$data"
    chown root:root "$data/readonly"
    chmod 0755 "$data" "$data/readonly"
    echo "read-only content" >"$data/readonly/present.txt"
    echo "$data" >"$dir/data-path"
    [ "$root" = "$dir" ] || cp "$dir/authorized_keys" "$root/authorized_keys"
    echo "$root/authorized_keys" >"$dir/authorized-keys-path"
    # The filter must be reachable by its account, as the data is.
    cp "$(dirname "$0")/sftp_read_cap.py" "$root/sftp_read_cap.py"
    chmod 0755 "$root/sftp_read_cap.py"
    echo "$root/sftp_read_cap.py" >"$dir/read-cap-path"
}

write_config() {
    local dir="$1" port="$2" keys="$3" methods="$4" cfg="$dir/sshd_config.$2"
    local command="${5:-internal-sftp -d $(cat "$dir/data-path")}"
    cat >"$cfg" <<CFG
ListenAddress 127.0.0.1
Port $port
HostKey $dir/$keys/ssh_host_ed25519_key
HostKey $dir/$keys/ssh_host_ecdsa_key
HostKey $dir/$keys/ssh_host_rsa_key
PidFile $dir/sshd.$port.pid
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication yes
AuthenticationMethods $methods
AuthorizedKeysFile $(cat "$dir/authorized-keys-path")
StrictModes no
PermitRootLogin no
MaxStartups 100
MaxAuthTries 10
AllowTcpForwarding no
X11Forwarding no
Subsystem sftp internal-sftp
ForceCommand $command
CFG
    echo "$cfg"
}

start() {
    local dir="$1" user="$2" password="$3" pass="$4" offset="${5:-40}" count="${6:-5}"
    local ports=($((base + offset)) $((base + offset + 1)) $((base + offset + 2)) $((base + offset + 3))
                 $((base + offset + 4)))
    vk_check_port_base
    mkdir -p "$dir" /run/sshd
    stop "$dir"
    make_keys "$dir" "$pass"
    make_account "$user" "$password"
    make_data "$dir" "$user"
    local cfgs=(
        "$(write_config "$dir" "${ports[0]}" hostkeys any)"
        "$(write_config "$dir" "${ports[1]}" hostkeys publickey,password)"
        "$(write_config "$dir" "${ports[2]}" hostkeys-other any)"
        "$(write_config "$dir" "${ports[3]}" hostkeys any "internal-sftp -d $(cat "$dir/data-path") -P posix-rename")"
        "$(write_config "$dir" "${ports[4]}" hostkeys publickey "python3 $(cat "$dir/read-cap-path") 65536 $(cat "$dir/data-path")")"
    )
    local i
    for ((i = 0; i < count; i++)); do
        /usr/sbin/sshd -t -f "${cfgs[$i]}" || fail "bad configuration ${cfgs[$i]}"
        /usr/sbin/sshd -D -e -f "${cfgs[$i]}" >>"$dir/sshd.${ports[$i]}.log" 2>&1 &
        echo $! >"$dir/sshd.${ports[$i]}.run"
    done
    for ((i = 0; i < count; i++)); do
        vk_wait_for_port "${ports[$i]}" sshd "$dir/sshd.${ports[$i]}.log" || { stop "$dir"; exit 1; }
    done
    # Wine hides variables named VK_* from Windows programs: the tests read the base here.
    echo "$base" >"$dir/port-base"
}

stop() {
    local dir="$1" run pid
    for run in "$dir"/sshd.*.run; do
        [ -f "$run" ] || continue
        pid="$(cat "$run")"
        # Only a process that is still our sshd: the id may have been reused since.
        if [ -n "$pid" ] && grep -q "sshd" "/proc/$pid/cmdline" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
        fi
        rm -f "$run"
    done
}

case "${1:-}" in
    start) [ $# -ge 5 ] || fail "usage: sshd.sh start DIR USER PASSWORD PASSPHRASE [OFFSET [COUNT]]"; shift; start "$@" ;;
    stop)  [ $# -eq 2 ] || fail "usage: sshd.sh stop DIR"; stop "$2" ;;
    remove-account) [ $# -eq 2 ] || fail "usage: sshd.sh remove-account USER"
        for account in "$2" "${2}cap"; do
            if id "$account" >/dev/null 2>&1; then userdel "$account"; fi
        done ;;
    *) fail "usage: sshd.sh start|stop DIR ... | remove-account USER" ;;
esac
