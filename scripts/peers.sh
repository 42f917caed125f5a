# Ports and folders of the test and benchmark servers (vsftpd, ProFTPD, sshd, SMTP). Sourced.
#
# Servers listen at VK_PORT_BASE and up to VK_PORT_SPAN ports above it. That range lies below
# the kernel's range for outgoing connections: a client's port taken from that range can sit on
# a server's port or in its passive range, and the server then fails to listen or answers PASV
# with "500".
export VK_PORT_BASE="${VK_PORT_BASE:-24000}"
VK_PORT_SPAN=300

vk_peer_fail() {
    echo "vaultkeep test servers: $*" >&2
    exit 1
}

# A server script runs under set -e: a command that fails without a word (a check of a file, a
# tool whose output is kept back) would end it silently, and every test that needs its server
# would be left unrun with no reason given. After this call each such end names the script, the
# line and the command.
vk_peer_failures_speak() {
    set -o errtrace
    trap 'vk_peer_command_failed $? "$BASH_COMMAND" "${BASH_SOURCE[0]##*/}" "$LINENO"' ERR
}
vk_peer_command_failed() {
    # Once: a function's failure comes back at each caller.
    [ -z "${vk_peer_failure_told:-}" ] || return 0
    vk_peer_failure_told=1
    echo "vaultkeep test servers: $3, line $4: \"$2\" failed (exit code $1)" >&2
}

# Runs a tool whose output is of no use when it works (openssl, ...); when it fails, ends the
# script with WHAT and the tool's own words.
#   vk_peer_quiet WHAT COMMAND...
vk_peer_quiet() {
    local what="$1" out
    shift
    out="$("$@" 2>&1)" || vk_peer_fail "$what: $* failed: $out"
}

# Fails when the servers' ports would overlap the kernel's range for outgoing connections.
vk_check_port_base() {
    local low high
    read -r low high </proc/sys/net/ipv4/ip_local_port_range
    if [ "$VK_PORT_BASE" -le "$high" ] && [ $((VK_PORT_BASE + VK_PORT_SPAN)) -ge "$low" ]; then
        vk_peer_fail "VK_PORT_BASE=$VK_PORT_BASE: ports $VK_PORT_BASE-$((VK_PORT_BASE + VK_PORT_SPAN)) overlap" \
            "the range for outgoing connections ($low-$high); choose a base below $((low - VK_PORT_SPAN))"
    fi
}

# Waits until a server answers on 127.0.0.1:PORT; otherwise fails with the end of its log.
#   vk_wait_for_port PORT NAME LOG
vk_wait_for_port() {
    local port="$1" name="$2" log="$3"
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
        sleep 0.1
    done
    {
        echo "vaultkeep test servers: $name does not answer on 127.0.0.1:$port; the end of $log:"
        tail -n 20 "$log" 2>/dev/null
    } >&2
    return 1
}

# The folder for what a server's accounts must enter: DIR itself when every folder above it
# lets others pass (a build folder under /root does not), else one of this DIR's own under
# /var/tmp.
#   vk_enterable_folder DIR
vk_enterable_folder() {
    local dir="$1" p="$1"
    while [ "$p" != / ]; do
        p="$(dirname "$p")"
        case "$(stat -c %A "$p" | cut -c10)" in
            x | t) ;;
            *)
                echo "/var/tmp/vaultkeep-peers-$(printf '%s' "$dir" | md5sum | cut -c1-12)"
                return
                ;;
        esac
    done
    echo "$dir"
}

# Makes RUN/NAME a folder that the servers' accounts can enter: RUN/NAME itself, or a link to a
# folder of the same name under vk_enterable_folder. Prints the folder's real path.
#   vk_peer_folder RUN NAME
vk_peer_folder() {
    local run="$1" name="$2" outside
    outside="$(vk_enterable_folder "$run")"
    if [ "$outside" = "$run" ]; then
        [ -L "$run/$name" ] && rm -f "$run/$name"
        mkdir -p "$run/$name"
        echo "$run/$name"
        return
    fi
    mkdir -p "$outside/$name"
    chmod 755 "$outside"
    [ -L "$run/$name" ] || rm -rf "${run:?}/$name"
    ln -sfn "$outside/$name" "$run/$name"
    echo "$outside/$name"
}

# Removes the folders that vk_peer_folder made outside RUN.
vk_remove_peer_folders() {
    local outside
    outside="$(vk_enterable_folder "$1")"
    [ "$outside" = "$1" ] || rm -rf "$outside"
}
