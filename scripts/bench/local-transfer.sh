#!/usr/bin/env bash
# Uploads and downloads 1 GB through the local-folder transfer engine, once as 1024 files of
# 1 MB and once as a single 1 GB file, and compares each with cp of the same files on the same
# disk, and with the system's own CopyFileExA on the same files (the floor of any copy under
# this system). Each figure is the better of two runs, since other work on the machine adds noise.
# A failed run, or one whose restored files differ, ends the benchmark as failed.
#   scripts/bench/local-transfer.sh [WORK_FOLDER]   (default: build/bench-local, needs ~7 GB)
set -euo pipefail
source "$(dirname "$0")/../common.sh"
source "$(dirname "$0")/bench-tools.sh"
bash "$VK_ROOT/scripts/build.sh" >/dev/null
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
work="$(realpath -m "${1:-$VK_BUILD/bench-local}")"
trap 'vk_wine_stop; rm -rf "$work"' EXIT
rm -rf "$work"
mkdir -p "$work"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
winpath() { echo "Z:${1//\//\\}"; }
min() { [ "$1" -lt "$2" ] && echo "$1" || echo "$2"; }

# The engine's upload and download times and CopyFileExA's time of one run, as "UP DOWN PLAIN".
engine_run() {
    local set="$1" out times
    rm -rf "$set/destination" "$set/restore" "$set/destination-plain"
    sync
    out="$(bench_run LocalTransferBench "$VK_WINE" "$VK_BUILD/bin/LocalTransferBench.exe" "$(winpath "$set/source")" \
        "$(winpath "$set/destination")" "$(winpath "$set/restore")")"
    times="$(sed -n 's/.*upload_ms=\([0-9]*\) download_ms=\([0-9]*\) copyfile_ms=\([0-9]*\).*/\1 \2 \3/p' <<<"$out")"
    [ -n "$times" ] || bench_fail "LocalTransferBench printed no times: $out"
    diff -rq "$set/source" "$set/restore" >/dev/null || bench_fail "$(basename "$set"): the restored files differ"
    echo "$times"
}

# cp of the same files, source to destination and back, as "UP DOWN".
cp_run() {
    local set="$1" t0 up
    rm -rf "$set/cp-destination" "$set/cp-restore"
    sync
    t0=$(now_ms); cp -r "$set/source" "$set/cp-destination"; up=$(( $(now_ms) - t0 ))
    t0=$(now_ms); cp -r "$set/cp-destination" "$set/cp-restore"; echo "$up $(( $(now_ms) - t0 ))"
}

measure() {
    local name="$1" set="$work/$1" eu ed ep cu cd a b c
    local first second
    first="$(engine_run "$set")"
    second="$(engine_run "$set")"
    read -r eu ed ep <<<"$first"
    read -r a b c <<<"$second"; eu=$(min "$eu" "$a"); ed=$(min "$ed" "$b"); ep=$(min "$ep" "$c")
    first="$(cp_run "$set")"
    second="$(cp_run "$set")"
    read -r cu cd <<<"$first"
    read -r a b <<<"$second"; cu=$(min "$cu" "$a"); cd=$(min "$cd" "$b")
    awk -v n="$name" -v eu="$eu" -v ed="$ed" -v ep="$ep" -v cu="$cu" -v cd="$cd" 'BEGIN {
        printf "%-10s upload: engine %5d ms, cp %5d ms, ratio %.2f | download: engine %5d ms, cp %5d ms, ratio %.2f | CopyFileExA alone %5d ms (engine/CopyFileExA %.2f up, %.2f down)\n",
            n, eu, cu, eu / (cu > 0 ? cu : 1), ed, cd, ed / (cd > 0 ? cd : 1), ep, eu / (ep > 0 ? ep : 1), ed / (ep > 0 ? ep : 1) }'
    rm -rf "$set"
}

mkdir -p "$work/1mb-files/source" "$work/1gb-file/source"
head -c 1073741824 /dev/urandom >"$work/1gb-file/source/whole.bin"
split -b 1048576 -a 4 -d "$work/1gb-file/source/whole.bin" "$work/1mb-files/source/part"
measure 1mb-files
measure 1gb-file
