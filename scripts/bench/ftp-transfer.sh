#!/usr/bin/env bash
# Uploads and downloads one 512 MB file and 1000 files of 16 KB through the FTP transfer
# engine against vsftpd (plain FTP and explicit FTPS), and compares each with curl doing the
# same transfers against the same server in the same run, and with the ceiling of wine itself:
# a wine program sending or receiving the same bytes over loopback with plain 64 KB calls.
# Each figure is the better of two runs. A transfer program that dies or hangs ends the
# benchmark with an error.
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
source "$VK_ROOT/scripts/bench/wine-ceiling.sh"
trap 'vk_ceiling_stop; bash "$VK_ROOT/tests/transfer/vsftpd.sh" stop "$peers"; vk_wine_stop; rm -rf "$work"' EXIT
rm -rf "$work"
mkdir -p "$work"
chmod 755 "$work"
bash "$VK_ROOT/tests/transfer/vsftpd.sh" start "$peers" "$user" "$password"
home="$peers/home"
base="$VK_PORT_BASE"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
winpath() { echo "Z:${1//\//\\}"; }
min() { [ "$1" -lt "$2" ] && echo "$1" || echo "$2"; }

fail() { echo "ftp-transfer: $*" >&2; exit 1; }

# The engine's upload and download times, into $up and $down.
engine_run() {
    local set="$1" protocol="$2" port="$3" times
    rm -rf "$home/engine" "$set/restore"
    mkdir -p "$set/restore"
    vk_wine_run "$VK_BUILD/bin/FtpTransferBench.exe" "$protocol" "$port" "$user" "$password" \
        "$(winpath "$set/source")" "/engine" "$(winpath "$set/restore")"
    times="$(tr -d '\r' <"$work/out" | sed -n 's/.*upload_ms=\([0-9]*\) download_ms=\([0-9]*\).*/\1 \2/p')"
    [ -n "$times" ] || fail "FtpTransferBench printed no times"
    missed=$(( missed + $(tr -d '\r' <"$work/out" | sed -n 's/.*missed_wakeups=\([0-9]*\).*/\1/p') ))
    cmp_dirs "$set/source" "$set/restore"
    read -r up down <<<"$times"
}

# wine's own ceiling for the same bytes, into $up and $down.
raw_run() {
    vk_wine_ceiling "$1" $((base + 90))
    up=$ceiling_up
    down=$ceiling_down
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
    local bytes ru rd up down
    bytes=$(du -sb --apparent-size "$set/source" | cut -f1)
    engine_run "$set" $protocol $port; eu=$up; ed=$down
    engine_run "$set" $protocol $port; eu=$(min "$eu" "$up"); ed=$(min "$ed" "$down")
    # curl is no reference for small files over FTPS (its SIZE takes ~200 ms per file there,
    # a quarter of an hour for this set): left out, shown as 0.
    cu=0; cd=0
    if [ "$mode" = ftp ] || [ "$name" != 1000-files ]; then
        read -r cu cd < <(curl_run "$set" $tls $port)
        read -r a b < <(curl_run "$set" $tls $port); cu=$(min "$cu" "$a"); cd=$(min "$cd" "$b")
    fi
    raw_run "$bytes"; ru=$up; rd=$down
    raw_run "$bytes"; ru=$(min "$ru" "$up"); rd=$(min "$rd" "$down")
    awk -v n="$name/$mode" -v eu="$eu" -v ed="$ed" -v cu="$cu" -v cd="$cd" -v ru="$ru" -v rd="$rd" -v b="$bytes" \
        -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '
        function rate(ms) { return b / 1048576 * 1000 / (ms > 0 ? ms : 1) }
        function half(what, e, c, r) {
            return sprintf("%s: engine %6d ms (%6.1f MB/s), curl %6.1f MB/s, wine ceiling %6.1f MB/s; engine/curl %.2f, engine/ceiling %.2f",
                           what, e, rate(e), c > 0 ? rate(c) : 0, rate(r), c / (e > 0 ? e : 1), r / (e > 0 ? e : 1)) }
        BEGIN { printf "%-16s %s | %s | load %s\n", n, half("upload", eu, cu, ru), half("download", ed, cd, rd), load }'
}

mkdir -p "$work/512mb-file/source" "$work/1000-files/source"
head -c 536870912 /dev/urandom >"$work/512mb-file/source/whole.bin"
head -c 16384000 /dev/urandom >"$work/all.bin"
split -b 16384 -a 4 -d "$work/all.bin" "$work/1000-files/source/f"
rm "$work/all.bin"
missed=0
for mode in ftp ftps; do
    measure 512mb-file $mode
    measure 1000-files $mode
done
# Each is a slice of a socket wait that ended with bytes waiting that wine's wait did not report.
echo "socket waits that slept through waiting data: $missed"
