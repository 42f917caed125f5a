#!/usr/bin/env bash
# Whole operations through the engine program vke.exe itself, driven over the channel by
# VkeBench.exe with the user's program's own requests (each run a first start of the engine):
#   - a full backup of 10,000 files of mixed sizes (~530 MB) into a local folder, against a wine
#     program copying the same tree with CopyFileExA (the call the engine copies each file with,
#     so the platform's floor for that copy, buffers included) and against `cp -r`;
#   - the same backup to vsftpd (plain FTP), against one curl process uploading the same files
#     over one connection (a config file with an upload and a URL per file);
#   - a restore of the set into another folder, against the same copies;
#   - a run with nothing changed over 100,000 files (after their first backup);
#   - the peak working set of vke.exe, as the system reports it for the engine's process
#     (GetProcessMemoryInfo's PeakWorkingSetSize, asked of the engine's process handle).
# Goals: local backup within 1.5x CopyFileExA, FTP within 2x curl, no change under 30 s, memory
# under 200 MB. Every figure is the better of two runs; the load average goes with each.
#   scripts/bench/vke.sh [WORK_FOLDER] [FILES] [NO_CHANGE_FILES]
#       (defaults: build/bench-vke, which needs ~3 GB; 10000; 100000)
set -euo pipefail
source "$(dirname "$0")/../common.sh"
source "$(dirname "$0")/bench-data.sh"
vk_bench_in_display "$0" "$@"
shift
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
work="$(realpath -m "${1:-$VK_BUILD/bench-vke}")"
files="${2:-10000}"
nochange_files="${3:-100000}"
user=vkftpbench
password=Vk-ftp-Bench-1
peers="$work/vsftpd"
# Away from the ports of the test suite's servers, which may run from the same build folder.
export VK_PORT_BASE=$((VK_PORT_BASE + 200))
fail() { echo "vke: $*" >&2; exit 1; }
source "$VK_ROOT/scripts/bench/wine-ceiling.sh"
trap 'bash "$VK_ROOT/tests/transfer/vsftpd.sh" stop "$peers"; vk_wine_stop; rm -rf "$work"' EXIT
rm -rf "$work"
mkdir -p "$work"
chmod 755 "$work"
bash "$VK_ROOT/tests/transfer/vsftpd.sh" start "$peers" "$user" "$password"
home="$peers/home"
ftp_port=$((VK_PORT_BASE + 1))

source "$VK_ROOT/scripts/bench/bench-tools.sh"
higher() { printf '%s\n%s\n' "$1" "$2" | sort -g | tail -1; }
same_tree() { diff -r "$1" "$2" >/dev/null || fail "$3 differs from the set"; }
# The seconds a shell command takes.
timed() {
    python3 -c 'import subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print("%.3f" % (time.monotonic() - start))' "$@"
}
# VkeBench's line, with a time limit; a failure ends the benchmark.
vkebench() {
    vk_wine_run "$VK_BUILD/bin/VkeBench.exe" "$@"
    tr -d '\r' <"$work/out"
}

echo "making the sets..."
mkdir -p "$work/set/Docs" "$work/many/Set"
vk_bench_mixed_files "$work/set/Docs" 18 "$files"
vk_bench_tiny_files "$work/many/Set" "$nochange_files"
set_files=$(find "$work/set/Docs" -type f | wc -l)
set_mb=$(du -sb --apparent-size "$work/set/Docs" | awk '{ printf "%.0f", $1 / 1048576 }')
sync

# The parts of a time in the line: "wait W, run R, refresh F".
parts() { echo "wait $(echo "$1" | field "$2_wait"), run $(echo "$1" | field "$2_run"), refresh $(echo "$1" | field "$2_refresh")"; }
# The line of the better run, by the named time.
better() { if [ -z "$1" ] || [ "$(lower "$(echo "$1" | field "$3")" "$(echo "$2" | field "$3")")" != "$(echo "$1" | field "$3")" ]; then echo "$2"; else echo "$1"; fi; }

# Full backup into a local folder and the restore from it.
local_best="" restore_best="" peak=0
for run in 1 2; do
    rm -rf "$work/store" "$work/restore"
    mkdir -p "$work/store" "$work/restore"
    sync
    line="$(vkebench local "$(win "$work/set/Docs")" "$(win "$work/store")" "$(win "$work/restore")")"
    echo "local run $run: $line | load $(load)"
    [ "$(echo "$line" | field backed_up)" = "$set_files" ] || fail "the local backup did not back up every file"
    same_tree "$work/set/Docs" "$work/restore/Docs" "the restored tree"
    local_best="$(better "$local_best" "$line" backup_s)"
    restore_best="$(better "$restore_best" "$line" restore_s)"
    peak=$(higher "$peak" "$(echo "$line" | field peak_ws_mb)")
done
rm -rf "$work/store" "$work/restore"
backup=$(echo "$local_best" | field backup_s)
restore=$(echo "$restore_best" | field restore_s)
copy="" cp=""
for run in 1 2; do
    rm -rf "$work/copy"; sync
    vk_wine_run "$VK_BUILD/bin/RestoreBench.exe" copy "$(win "$work/set/Docs")" "$(win "$work/copy")"
    seconds="$(tr -d '\r' <"$work/out" | field seconds)"
    same_tree "$work/set/Docs" "$work/copy" "the CopyFileExA copy"
    echo "CopyFileExA run $run: $seconds s | load $(load)"
    copy=$(lower "${copy:-1e9}" "$seconds")
    rm -rf "$work/copy"; sync
    seconds="$(timed cp -r "$work/set/Docs" "$work/copy")"
    echo "cp -r run $run: $seconds s | load $(load)"
    cp=$(lower "${cp:-1e9}" "$seconds")
done
rm -rf "$work/copy"

# Full backup to vsftpd, and curl with the same files over one connection.
ftp_best=""
for run in 1 2; do
    rm -rf "$home/vke"
    line="$(vkebench ftp "$(win "$work/set/Docs")" "$ftp_port" "$user" "$password" /vke/)"
    echo "ftp run $run: $line | load $(load)"
    [ "$(echo "$line" | field backed_up)" = "$set_files" ] || fail "the FTP backup did not back up every file"
    stored=$(find "$home/vke" -type f | wc -l)
    [ "$stored" -ge "$set_files" ] || fail "the server holds $stored files, fewer than the set's $set_files"
    ftp_best="$(better "$ftp_best" "$line" backup_s)"
    peak=$(higher "$peak" "$(echo "$line" | field peak_ws_mb)")
done
rm -rf "$home/vke"
ftp=$(echo "$ftp_best" | field backup_s)
(cd "$work/set" && find Docs -type f | sort) | awk -v root="$work/set" -v url="ftp://127.0.0.1:$ftp_port/curl/" \
    '{ printf "upload-file = \"%s/%s\"\nurl = \"%s%s\"\n", root, $0, url, $0 }' >"$work/curl.conf"
curl_s=""
for run in 1 2; do
    rm -rf "$home/curl"
    seconds="$(timed curl -s -S --ftp-create-dirs -u "$user:$password" -K "$work/curl.conf")"
    same_tree "$work/set/Docs" "$home/curl/Docs" "curl's upload"
    echo "curl run $run: $seconds s | load $(load)"
    curl_s=$(lower "${curl_s:-1e9}" "$seconds")
done
rm -rf "$home/curl"

# 100,000 files: their first backup, then the better of two runs with nothing changed.
rm -rf "$work/many-store"; mkdir -p "$work/many-store"
line="$(vkebench nochange "$(win "$work/many/Set")" "$(win "$work/many-store")")"
echo "no change run: $line | load $(load)"
[ "$(echo "$line" | field backed_up)" = "$nochange_files" ] || fail "the large set was not backed up whole"
nochange_first=$(echo "$line" | field first_s)
nochange=$(echo "$line" | field nochange_s)
nochange_line="$line"
nochange_peak=$(echo "$line" | field peak_ws_mb)

echo
echo "vke.exe, $set_files files of $set_mb MB; best of two; load now $(load)"
awk -v b="$backup" -v r="$restore" -v w="$copy" -v c="$cp" -v f="$ftp" -v u="$curl_s" \
    -v n="$nochange" -v nf="$nochange_first" -v nn="$nochange_files" -v p="$peak" -v np="$nochange_peak" -v sf="$set_files" 'BEGIN {
    printf "%-34s %9s %11s %8s %11s %8s %s\n", "operation", "vke.exe", "CopyFileExA", "ratio", "cp -r", "ratio", "goal"
    printf "%-34s %8.2fs %10.2fs %8.2f %10.2fs %8.2f %s\n", "full backup to a folder", b, w, b / w, c, b / c, "<= 1.5 x CopyFileExA"
    printf "%-34s %8.2fs %10.2fs %8.2f %10.2fs %8.2f %s\n", "restore into another folder", r, w, r / w, c, r / c, "(compared with the copies)"
    printf "%-34s %8.2fs %11s %8s %10.2fs %8.2f %s\n", "full backup to vsftpd", f, "curl:", "", u, f / u, "<= 2 x curl"
    printf "%-34s %8.2fs %11s %8s %11s %8s %s\n", sprintf("no change, %d files", nn), n, "", "", "", "", "< 30 s"
    printf "%-34s %8.2fs\n", sprintf("first backup of the %d files", nn), nf
    printf "%-34s %7.1fMB %11s %8s %11s %8s %s\n", sprintf("peak working set (%d files)", sf), p, "", "", "", "", "< 200 MB"
    printf "%-34s %7.1fMB %11s %8s %11s %8s %s\n", sprintf("peak working set (%d files)", nn), np, "", "", "", "", "< 200 MB"
}'
echo "parts in seconds (until the engine takes the request, the operation, the refresh after it):"
echo "  full backup to a folder: $(parts "$local_best" backup)"
echo "  restore:                 $(parts "$restore_best" restore)"
echo "  full backup to vsftpd:   $(parts "$ftp_best" backup)"
echo "  no change:               $(parts "$nochange_line" nochange)"
