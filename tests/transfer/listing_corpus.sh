#!/usr/bin/env bash
# Captures the LIST replies of a real vsftpd for the listing parser's tests: a read-only
# anonymous server over a folder of known entries, on 127.0.0.1 at VK_PORT_BASE+60 (passive
# ports +62..+67), asked once by Python's FTP client and stopped again.
#   listing_corpus.sh capture RUNTIME_DIR
set -euo pipefail
run="$2"
source "$(dirname "$0")/../../scripts/peers.sh"
vk_peer_failures_speak
vk_check_port_base
base="$VK_PORT_BASE"
port=$((base + 60))
rm -rf "$run"
mkdir -p "$run/empty"
vk_remove_peer_folders "$run"
# The server enters the listed folder as the anonymous account.
root="$(vk_peer_folder "$run" root)"
mkdir -p "$root/docs" "$root/empty folder"
chmod 755 "$run" "$run/empty" "$root"

# Known entries: sizes, an old date with a year, a 5 GB sparse file, a link, and names the
# parser must refuse because they could break a path.
head -c 1234 /dev/zero >"$root/a file with spaces.txt"
head -c 100 /dev/zero >"$root/old.txt"
touch -d '2004-03-03 12:00:00 UTC' "$root/old.txt"
truncate -s 5G "$root/huge.bin"
ln -s docs "$root/link"
touch "$root/back\\slash" "$root/carriage$(printf '\r')return"

cat >"$run/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
background=NO
listen_address=127.0.0.1
listen_port=$port
seccomp_sandbox=NO
secure_chroot_dir=$run/empty
anonymous_enable=YES
local_enable=NO
no_anon_password=YES
anon_root=$root
write_enable=NO
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port=$((base + 62))
pasv_max_port=$((base + 67))
use_localtime=NO
hide_ids=YES
CONF
/usr/sbin/vsftpd "$run/vsftpd.conf" >"$run/vsftpd.out" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; vk_remove_peer_folders "$run"' EXIT
vk_wait_for_port "$port" vsftpd "$run/vsftpd.out"
# The raw bytes of the data connection, line ends untouched.
python3 - "$port" "$run" <<'PY'
import ftplib, sys
port, run = int(sys.argv[1]), sys.argv[2]
ftp = ftplib.FTP()
ftp.connect("127.0.0.1", port, timeout=20)
ftp.login()
for path, name in (("/", "vsftpd_list.txt"), ("/docs", "vsftpd_empty_list.txt")):
    conn = ftp.transfercmd("LIST " + path)
    data = b""
    while True:
        chunk = conn.recv(65536)
        if not chunk:
            break
        data += chunk
    conn.close()
    ftp.voidresp()
    open(run + "/" + name, "wb").write(data)
ftp.quit()
PY
[ -s "$run/vsftpd_list.txt" ] || vk_peer_fail "vsftpd's listing of $root came back empty"
