#!/usr/bin/env bash
# The cost of one folder listing, as the FTP link guard makes one for each folder on the way of
# every operation: FtpListBench lists one folder of vsftpd COUNT times over one connection
# through the FTP session (plain FTP and explicit FTPS), and sends as many PWD, a command
# answered on the control connection alone; curl lists the same folder as often over one
# connection. Prints the median and lowest milliseconds of a listing and of a PWD, with the load.
# With VK_BENCH_OTHER_BUILD set to another build folder (with its FtpListBench.exe built), that
# build's session is measured too, the runs alternating so that load hits both alike.
#   scripts/bench/ftp-list.sh [COUNT]   (default 200; VK_BENCH_RUNS rounds, 3 unless set)
set -euo pipefail
source "$(dirname "$0")/../common.sh"
source "$(dirname "$0")/bench-tools.sh"
bash "$VK_ROOT/scripts/build.sh" >/dev/null
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
count="${1:-200}"
runs="${VK_BENCH_RUNS:-3}"
work="$(mktemp -d)"
chmod 755 "$work"
user=vkftpbench
password=Vk-ftp-Bench-1
peers="$work/vsftpd"
trap 'bash "$VK_ROOT/tests/transfer/vsftpd.sh" stop "$peers"; vk_wine_stop; rm -rf "$work"' EXIT
fail() { bench_fail "ftp-list: $*"; }
source "$VK_ROOT/scripts/bench/wine-ceiling.sh"
bash "$VK_ROOT/tests/transfer/vsftpd.sh" start "$peers" "$user" "$password"
# A folder as the guard meets one on the way: a few sub-folders and files.
folder="$peers/home/list"
mkdir -p "$folder"
for i in $(seq -w 0 9); do mkdir -p "$folder/d0$i"; echo "file $i" >"$folder/f0$i.txt"; done
chown -R "$user" "$peers/home/list"

builds=("$VK_BUILD")
if [ -n "${VK_BENCH_OTHER_BUILD:-}" ]; then
    builds+=("$(realpath "$VK_BENCH_OTHER_BUILD")")
    [ -f "${builds[1]}/bin/FtpListBench.exe" ] || fail "no FtpListBench.exe in ${builds[1]}/bin"
fi

# curl's median and lowest milliseconds a listing, the first (with the login) left out.
curl_run() {
    local i
    for i in $(seq "$count"); do
        printf 'url = "ftp://127.0.0.1:%s/list/"\noutput = "/dev/null"\n' "$((VK_PORT_BASE + 1))"
    done >"$work/curl.conf"
    curl -s -S -u "$user:$password" -w '%{time_total}\n' -K "$work/curl.conf" |
        awk 'NR > 1 { print $1 * 1000 }' | sort -g |
        awk '{ t[NR] = $1 } END { printf "list_median_ms=%.2f list_min_ms=%.2f\n", t[int(NR / 2) + 1], t[1] }'
}

for round in $(seq "$runs"); do
    for build in "${builds[@]}"; do
        for protocol in 0 3; do
            port=$((VK_PORT_BASE + (protocol == 0 ? 1 : 2)))
            vk_wine_run "$build/bin/FtpListBench.exe" "$protocol" "$port" "$user" "$password" /list/ "$count"
            name=$([ "$protocol" = 0 ] && echo ftp || echo ftps)
            echo "round $round $name $build: $(tr -d '\r' <"$work/out") | load $(load)"
        done
    done
    echo "round $round curl: $(curl_run) | load $(load)"
done
