#!/usr/bin/env bash
# Uploads and downloads one 512 MB file and 1000 files of 16 KB through the FTP transfer
# engine against vsftpd (plain FTP and explicit FTPS), and compares each with curl doing the
# same transfers against the same server in the same run, and with the ceiling of wine itself:
# a wine program sending or receiving the same bytes over loopback with the engine's own call
# and socket buffer sizes (1 MB).
# Both programs are timed the same two ways, neither counting the start and exit of a process:
#   - whole: connection and login, the transfers, the close (curl: the sum of its -w
#     time_total over the files; the engine: its connect, the half, its close);
#   - transfer: after the login, each file's own commands included (curl: the whole time less
#     the first file's time before its transfer, which holds the connection and login and that
#     one file's commands; the engine: the half, without its connect and close).
# Each figure is the best of VK_BENCH_RUNS runs (2 unless set). With VK_BENCH_OTHER_BUILD set to
# another build folder (an older version's, with its FtpTransferBench.exe built), that build's
# engine is measured too, its runs alternating with this build's so that load on the machine
# hits both alike, and each file set prints a line for each build. A transfer program that dies
# or hangs ends the benchmark with an error.
#   scripts/bench/ftp-transfer.sh [WORK_FOLDER]   (default: build/bench-ftp, needs ~3 GB)
#   VK_BENCH_FTP_SETS=512mb-file VK_BENCH_FTP_MODES=ftp VK_BENCH_RUNS=3 VK_BENCH_OTHER_BUILD=OLD/build \
#       scripts/bench/ftp-transfer.sh     the large file over plain FTP alone, old and new side by side
set -euo pipefail
source "$(dirname "$0")/../common.sh"
source "$(dirname "$0")/bench-tools.sh"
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

fail() { bench_fail "ftp-transfer: $*"; }

runs="${VK_BENCH_RUNS:-2}"
builds=("$VK_BUILD")
if [ -n "${VK_BENCH_OTHER_BUILD:-}" ]; then
    builds+=("$(realpath "$VK_BENCH_OTHER_BUILD")")
    [ -f "${builds[1]}/bin/FtpTransferBench.exe" ] || fail "no FtpTransferBench.exe in ${builds[1]}/bin"
fi

# The times of the engine of BUILD as "WHOLE_UP WHOLE_DOWN UP DOWN" in milliseconds, into $times.
engine_run() {
    local build="$1" set="$2" protocol="$3" port="$4" line
    rm -rf "$home/engine" "$set/restore"
    mkdir -p "$set/restore"
    vk_wine_run "$build/bin/FtpTransferBench.exe" "$protocol" "$port" "$user" "$password" \
        "$(winpath "$set/source")" "/engine" "$(winpath "$set/restore")"
    line="$(tr -d '\r' <"$work/out")"
    times="$(echo "$line" | sed -n 's/.*upload_ms=\([0-9]*\) download_ms=\([0-9]*\) connect_ms=\([0-9]*\) close_ms=\([0-9]*\).*/\1 \2 \3 \4/p' |
        awk '{ print $3 + $1 + $4, $3 + $2 + $4, $1, $2 }')"
    [ -n "$times" ] || fail "FtpTransferBench printed no times"
    missed=$(( missed + $(echo "$line" | sed -n 's/.*missed_wakeups=\([0-9]*\).*/\1/p') ))
    cmp_dirs "$set/source" "$set/restore"
}

# wine's own ceiling for the same bytes with the engine's buffer sizes, into $up and $down.
raw_run() {
    vk_wine_ceiling "$1" $((base + 90)) 1048576
    up=$ceiling_up
    down=$ceiling_down
}

# curl's -w lines ("TOTAL PRETRANSFER" in seconds, one per file) as "WHOLE TRANSFER" in ms.
curl_times() {
    awk 'NR == 1 { login = $2 } { whole += $1 } END { printf "%.0f %.0f\n", whole * 1000, (whole - login) * 1000 }' "$1"
}

# curl with the same files over one connection (URL globbing), as "WHOLE_UP WHOLE_DOWN UP DOWN".
curl_run() {
    local set="$1" tls="$2" port="$3" names n up down
    rm -rf "$home/curl" "$set/curl-restore"
    mkdir -p "$set/curl-restore"
    n=$(ls "$set/source" | wc -l)
    local opts=(-s --ftp-create-dirs -u "$user:$password" -w '%{time_total} %{time_pretransfer}\n')
    [ "$tls" = 1 ] && opts+=(--ssl-reqd -k)
    # "#1" names a download after the glob's part of its name: "f#1" gives "f0000" again.
    local output="f#1"
    if [ "$n" = 1 ]; then names="$(ls "$set/source")"; output="#1"; else names="f[0000-$(printf %04d $((n - 1)))]"; fi
    curl "${opts[@]}" -T "$set/source/$names" "ftp://127.0.0.1:$port/curl/" >"$work/curl-up"
    ( cd "$set/curl-restore" && curl "${opts[@]}" "ftp://127.0.0.1:$port/curl/$names" -o "$output" ) >"$work/curl-down"
    [ "$n" = 1 ] && mv "$set/curl-restore/#1" "$set/curl-restore/$names" 2>/dev/null || true
    cmp_dirs "$set/source" "$set/curl-restore"
    read -r up_whole up < <(curl_times "$work/curl-up")
    read -r down_whole down < <(curl_times "$work/curl-down")
    echo "$up_whole $down_whole $up $down"
}

cmp_dirs() { diff -rq "$1" "$2" >/dev/null || fail "the files downloaded into $2 differ from the originals"; }

# The better (smaller) of two lists of four times, field by field.
min4() { echo "$1 $2" | awk '{ for (i = 1; i <= 4; ++i) printf "%d ", ($i < $(i + 4) ? $i : $(i + 4)); print "" }'; }

measure() {
    local name="$1" mode="$2" set="$work/$1" protocol=0 port=$((base + 1)) tls=0 curl ru rd
    [ "$mode" = ftps ] && { protocol=3; port=$((base + 2)); tls=1; }
    local bytes times up down run b
    local -a engine=()
    bytes=$(du -sb --apparent-size "$set/source" | cut -f1)
    for ((run = 0; run < runs; run++)); do
        for b in "${!builds[@]}"; do
            engine_run "${builds[$b]}" "$set" $protocol $port
            vk_log "$name/$mode run $((run + 1)) of ${builds[$b]}: up $(cut -d' ' -f3 <<<"$times") ms, down $(cut -d' ' -f4 <<<"$times") ms (load $(load))"
            engine[$b]="$(if [ "$run" = 0 ]; then echo "$times"; else min4 "${engine[$b]}" "$times"; fi)"
        done
    done
    # curl is no reference for small files over FTPS (its SIZE takes ~200 ms per file there,
    # a quarter of an hour for this set): left out, shown as 0.
    curl="0 0 0 0"
    if [ "$mode" = ftp ] || [ "$name" != 1000-files ]; then
        curl="$(curl_run "$set" $tls $port)"
        curl="$(min4 "$curl" "$(curl_run "$set" $tls $port)")"
    fi
    raw_run "$bytes"; ru=$up; rd=$down
    raw_run "$bytes"; ru=$(min "$ru" "$up"); rd=$(min "$rd" "$down")
    for b in "${!builds[@]}"; do
        report_line "$name/$mode" "${engine[$b]}" "$curl" "$ru" "$rd" "$bytes" \
            "$([ "${#builds[@]}" = 1 ] || echo " (${builds[$b]})")"
    done
}

# One file set's line: the engine's times, curl's, the ceiling's, and which build it was.
report_line() {
    local n="$1" engine="$2" curl="$3" ru="$4" rd="$5" bytes="$6" which="$7"
    echo "$engine $curl" | awk -v n="$n" -v ru="$ru" -v rd="$rd" -v b="$bytes" -v which="$which" \
        -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '
        function rate(ms) { return b / 1048576 * 1000 / (ms > 0 ? ms : 1) }
        # engine/curl above 1 means the engine was faster.
        function half(what, ew, et, cw, ct, r,    theirs) {
            theirs = cw > 0 ? sprintf("curl %6.1f MB/s whole %6.1f MB/s", rate(ct), rate(cw)) : "curl not measured"
            return sprintf("%s: engine %6d ms whole %6d ms (%6.1f MB/s), %s, ceiling %6.1f MB/s; %sengine/ceiling %.2f",
                           what, et, ew, rate(et), theirs, rate(r),
                           cw > 0 ? sprintf("engine/curl %.2f whole %.2f, ", ct / (et > 0 ? et : 1), cw / (ew > 0 ? ew : 1)) : "",
                           r / (et > 0 ? et : 1)) }
        { printf "%-16s %s | %s | load %s%s\n", n, half("upload", $1, $3, $5, $7, ru), half("download", $2, $4, $6, $8, rd), load, which }'
}

mkdir -p "$work/512mb-file/source" "$work/1000-files/source"
head -c 536870912 /dev/urandom >"$work/512mb-file/source/whole.bin"
head -c 16384000 /dev/urandom >"$work/all.bin"
split -b 16384 -a 4 -d "$work/all.bin" "$work/1000-files/source/f"
rm "$work/all.bin"
missed=0
for mode in ${VK_BENCH_FTP_MODES:-ftp ftps}; do
    for files in ${VK_BENCH_FTP_SETS:-512mb-file 1000-files}; do
        measure "$files" $mode
    done
done
# Each is a slice of a socket wait that ended with bytes waiting that wine's wait did not report.
echo "socket waits that slept through waiting data: $missed"
