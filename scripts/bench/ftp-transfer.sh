#!/usr/bin/env bash
# Uploads and downloads one 512 MB file and 1000 files of 16 KB through the FTP transfer
# engine against vsftpd (plain FTP and explicit FTPS), and compares each with curl doing the
# same transfers against the same server in the same run. Each figure is the better of two runs.
#   scripts/bench/ftp-transfer.sh [WORK_FOLDER]   (default: build/bench-ftp, needs ~3 GB)
set -euo pipefail
source "$(dirname "$0")/../common.sh"
bash "$VK_ROOT/scripts/build.sh" >/dev/null
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
work="$(realpath -m "${1:-$VK_BUILD/bench-ftp}")"
user=vkftpbench
password=Vk-ftp-Bench-1
peers="$work/vsftpd"
trap 'bash "$VK_ROOT/tests/transfer/vsftpd.sh" stop "$peers"; vk_wine_stop; rm -rf "$work"' EXIT
rm -rf "$work"
mkdir -p "$work"
chmod 755 "$work"
bash "$VK_ROOT/tests/transfer/vsftpd.sh" start "$peers" "$user" "$password"
home="$peers/home"
base="${VK_PORT_BASE:-47000}"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
winpath() { echo "Z:${1//\//\\}"; }
min() { [ "$1" -lt "$2" ] && echo "$1" || echo "$2"; }

# The engine's upload and download times, as "UP DOWN".
engine_run() {
    local set="$1" protocol="$2" port="$3"
    rm -rf "$home/engine" "$set/restore"
    mkdir -p "$set/restore"
    "$VK_WINE" "$VK_BUILD/bin/FtpTransferBench.exe" "$protocol" "$port" "$user" "$password" \
        "$(winpath "$set/source")" "/engine" "$(winpath "$set/restore")" |
        tr -d '\r' | sed -n 's/.*upload_ms=\([0-9]*\) download_ms=\([0-9]*\).*/\1 \2/p'
    cmp_dirs "$set/source" "$set/restore"
}

# curl with the same files over one connection (URL globbing), as "UP DOWN".
curl_run() {
    local set="$1" tls="$2" port="$3" names t0 up n
    rm -rf "$home/curl" "$set/curl-restore"
    mkdir -p "$set/curl-restore"
    n=$(ls "$set/source" | wc -l)
    local opts=(-s --ftp-create-dirs -u "$user:$password")
    [ "$tls" = 1 ] && opts+=(--ssl-reqd -k)
    if [ "$n" = 1 ]; then names="$(ls "$set/source")"; else names="f[0000-$(printf %04d $((n - 1)))]"; fi
    t0=$(now_ms)
    curl "${opts[@]}" -T "$set/source/$names" "ftp://127.0.0.1:$port/curl/"
    up=$(( $(now_ms) - t0 ))
    t0=$(now_ms)
    ( cd "$set/curl-restore" && curl "${opts[@]}" "ftp://127.0.0.1:$port/curl/$names" -o "#1" )
    [ "$n" = 1 ] && mv "$set/curl-restore/#1" "$set/curl-restore/$names" 2>/dev/null || true
    echo "$up $(( $(now_ms) - t0 ))"
}

cmp_dirs() { diff -rq "$1" "$2" >/dev/null || { echo "restored data differs" >&2; exit 1; }; }

measure() {
    local name="$1" mode="$2" set="$work/$1" protocol=0 port=$((base + 1)) tls=0 eu ed cu cd a b
    [ "$mode" = ftps ] && { protocol=3; port=$((base + 2)); tls=1; }
    read -r eu ed < <(engine_run "$set" $protocol $port)
    read -r a b < <(engine_run "$set" $protocol $port); eu=$(min "$eu" "$a"); ed=$(min "$ed" "$b")
    read -r cu cd < <(curl_run "$set" $tls $port)
    read -r a b < <(curl_run "$set" $tls $port); cu=$(min "$cu" "$a"); cd=$(min "$cd" "$b")
    local bytes; bytes=$(du -sb "$set/source" | cut -f1)
    awk -v n="$name/$mode" -v eu="$eu" -v ed="$ed" -v cu="$cu" -v cd="$cd" -v b="$bytes" 'BEGIN {
        mb = b / 1048576
        printf "%-16s upload: engine %6d ms (%6.1f MB/s), curl %6d ms (%6.1f MB/s), engine/curl throughput %.2f | download: engine %6d ms (%6.1f MB/s), curl %6d ms (%6.1f MB/s), engine/curl throughput %.2f\n",
            n, eu, mb * 1000 / (eu > 0 ? eu : 1), cu, mb * 1000 / (cu > 0 ? cu : 1), cu / (eu > 0 ? eu : 1),
            ed, mb * 1000 / (ed > 0 ? ed : 1), cd, mb * 1000 / (cd > 0 ? cd : 1), cd / (ed > 0 ? ed : 1) }'
}

mkdir -p "$work/512mb-file/source" "$work/1000-files/source"
head -c 536870912 /dev/urandom >"$work/512mb-file/source/whole.bin"
head -c 16384000 /dev/urandom >"$work/all.bin"
split -b 16384 -a 4 -d "$work/all.bin" "$work/1000-files/source/f"
rm "$work/all.bin"
for mode in ftp ftps; do
    measure 512mb-file $mode
    measure 1000-files $mode
done
