#!/usr/bin/env bash
# Full backups to servers through the engine program vke.exe, driven over the channel by
# VkeBench.exe (each run a first start of the engine), for two sets of the same files of mixed
# sizes (scripts/bench/bench-data.sh): FILES files in 100 folders, and the same files in one
# folder:
#   - to vsftpd (plain FTP), against one curl process uploading the same files over one
#     connection (a config file with an upload and a URL per file), right after the engines'
#     backups of the same set in each run;
#   - to OpenSSH's sshd (SFTP, logging in with a password).
# For each backup, the FTP commands a file by kind (USER, CWD, MKD, LIST, PASV, STOR, RNFR,
# RNTO, ...) and the SFTP requests a file that the engine logs (uploads, folder listings, folders
# made), counted from the engine's log of that backup.
# With OTHER_BUILDS, other build folders (older versions', each with its vke.exe, vkstop.exe and a
# VkeBench.exe that knows "sftp" in its bin folder), their engines make the same backups in the
# same run, each right after this build's, so that load on the machine hits all alike; the table
# gets rows for each.
# Goals: the backup to vsftpd within 5.2x curl; a file's time in the one folder of FILES files
# within 1.2x its time in the 100 folders. Each figure is the better of VK_BENCH_RUNS runs (2);
# the load average goes with each run.
#   scripts/bench/vke-server.sh [WORK_FOLDER] [FILES] [OTHER_BUILDS...]
#       (defaults: build/bench-vke-server, which needs ~1.5 GB; 10000)
set -euo pipefail
source "$(dirname "$0")/../common.sh"
source "$(dirname "$0")/bench-data.sh"
vk_bench_in_display "$0" "$@"
shift
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
work="$(realpath -m "${1:-$VK_BUILD/bench-vke-server}")"
files="${2:-10000}"
shift 2 || shift $#
others=()
for other in "$@"; do others+=("$(realpath "$other")"); done
runs="${VK_BENCH_RUNS:-2}"
user=vkftpbench
password=Vk-ftp-Bench-1
peers="$work/vsftpd"
sshd_dir="$work/sshd"
sftp_user=vksftp
# Away from the ports of the test suite's servers, which may run from the same build folder.
export VK_PORT_BASE=$((VK_PORT_BASE + 200))
fail() { echo "vke-server: $*" >&2; exit 1; }
source "$VK_ROOT/scripts/bench/wine-ceiling.sh"
cleanup() {
    bash "$VK_ROOT/tests/transfer/vsftpd.sh" stop "$peers"
    bash "$VK_ROOT/tests/transfer/sshd.sh" stop "$sshd_dir"
    vk_wine_stop
    rm -rf "$work" "$(cat "$sshd_dir/data-path" 2>/dev/null || echo "$sshd_dir/data")"
}
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work"
chmod 755 "$work"
bash "$VK_ROOT/tests/transfer/vsftpd.sh" start "$peers" "$user" "$password"
home="$peers/home"
ftp_port=$((VK_PORT_BASE + 1))
# The test account's secrets, so tests and benchmarks leave it the same.
cmake_value() { sed -n "s/^set($1 \"\(.*\)\")$/\1/p" "$VK_ROOT/tests/transfer/Sftp.cmake"; }
sftp_password="$(cmake_value VK_SSHD_PASSWORD)"
bash "$VK_ROOT/tests/transfer/sshd.sh" start "$sshd_dir" "$sftp_user" "$sftp_password" \
    "$(cmake_value VK_SSHD_PASSPHRASE)" 60 1
sftp_port=$((VK_PORT_BASE + 60))
data="$(cat "$sshd_dir/data-path")"
# The server's host keys are made anew with the work folder: the engine's record of an earlier
# run's keys would refuse it.
for known in "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Vaultkeep/known_hosts; do
    if [ -f "$known" ]; then sed -i "/^\[127\.0\.0\.1\]:$sftp_port /d" "$known"; fi
done

source "$VK_ROOT/scripts/bench/bench-tools.sh"
same_tree() { diff -r "$1" "$2" >/dev/null || fail "$3 differs from the set"; }
timed() {
    python3 -c 'import subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print("%.3f" % (time.monotonic() - start))' "$@"
}

echo "making the sets..."
mkdir -p "$work/folders/Docs" "$work/one/Docs"
vk_bench_mixed_files "$work/folders/Docs" 18 "$files"
# The same files, in one folder (their names are unique across the folders).
find "$work/folders/Docs" -type f -exec ln {} "$work/one/Docs/" \;
set_files=$(find "$work/folders/Docs" -type f | wc -l)
[ "$(find "$work/one/Docs" -type f | wc -l)" = "$set_files" ] || fail "the one-folder set lacks files"
set_mb=$(du -sb --apparent-size "$work/folders/Docs" | awk '{ printf "%.0f", $1 / 1048576 }')
sync

# The engine's log of the last run, as this script sees it: the programs of every build run in
# this build's prefix, whose user's application data holds it.
engine_log() { find "$WINEPREFIX/drive_c/users" -name backup.log -path '*Vaultkeep*' 2>/dev/null | head -1; }
# The commands a file by kind from an FTP backup's log ("STOR 1.00 PASV 1.00 ..."), and the
# logged requests of an SFTP backup ("upload 1.00 list 0.01 ...").
per_file() {
    local log
    log="$(engine_log)"
    [ -n "$log" ] || fail "the engine's log was not found"
    # Only the sessions' own lines (category 4): the actions' status lines name uploads too.
    tr -d '\r' <"$log" | awk -v n="$set_files" -v kind="$1" -F'"' '
        { split($1, head, " ") } head[3] != 4 { next }
        kind == "ftp" { split($2, w, " "); if (w[1] ~ /^[A-Z][A-Z][A-Z][A-Z]?$/) { c[w[1]]++; total++ } }
        kind == "sftp" && $2 ~ /^Uploading file: / { c["upload"]++; total++ }
        kind == "sftp" && $2 ~ /^Retrieving folder listing: / { c["list"]++; total++ }
        kind == "sftp" && $2 ~ /^Creating folder: / { c["mkdir"]++; total++ }
        kind == "sftp" && $2 ~ /^Deleting (file|folder): / { c["delete"]++; total++ }
        END { printf "all %.2f", total / n; for (k in c) printf " %s %.4g", k, c[k] / n; printf "\n" }'
}

# One backup by the build's VkeBench: KIND (ftp or sftp), SET (folders or one), BUILD folder.
# Prints "seconds|commands a file|the parts of the time" (until the engine takes the request, the
# backup, the refresh after it).
backup() {
    local kind="$1" set="$2" build="$3" line port folder
    if [ "$kind" = ftp ]; then
        rm -rf "$home/vke"
        port=$ftp_port folder=/vke/
        vk_wine_run "$build/bin/VkeBench.exe" ftp "$(win "$work/$set/Docs")" "$port" "$user" "$password" "$folder"
    else
        rm -rf "$data/vke"
        port=$sftp_port folder="$data/vke/"
        vk_wine_run "$build/bin/VkeBench.exe" sftp "$(win "$work/$set/Docs")" "$port" "$sftp_user" \
            "$sftp_password" "$folder"
    fi
    line="$(tr -d '\r' <"$work/out")"
    [ "$(echo "$line" | field backed_up)" = "$set_files" ] || fail "$kind backup of $set by $build missed files: $line"
    local stored
    stored=$(find "$([ "$kind" = ftp ] && echo "$home/vke" || echo "$data/vke")" -type f | wc -l)
    [ "$stored" -ge "$set_files" ] || fail "the server holds $stored files, fewer than the set's $set_files"
    echo "$(echo "$line" | field backup_s)|$(per_file "$kind")|wait $(echo "$line" | field backup_wait)," \
        "run $(echo "$line" | field backup_run), refresh $(echo "$line" | field backup_refresh)"
}

# curl with the same files over one connection; its config files first.
for set in folders one; do
    (cd "$work/$set" && find Docs -type f | sort) |
        awk -v root="$work/$set" -v url="ftp://127.0.0.1:$ftp_port/curl/" \
            '{ printf "upload-file = \"%s/%s\"\nurl = \"%s%s\"\n", root, $0, url, $0 }' >"$work/curl-$set.conf"
done
declare -A curl_s
curl_upload() {
    local set="$1" seconds
    rm -rf "$home/curl"
    seconds="$(timed curl -s -S --ftp-create-dirs -u "$user:$password" -K "$work/curl-$set.conf")"
    same_tree "$work/$set/Docs" "$home/curl/Docs" "curl's upload"
    rm -rf "$home/curl"
    echo "curl $set run $run: $seconds s | load $(load)"
    curl_s[$set]=$(lower "${curl_s[$set]:-1e9}" "$seconds")
}

builds=("$VK_BUILD" "${others[@]}")
# A build's name in the table: its folder and the folder above.
label() { echo "$(basename "$(dirname "$1")")/$(basename "$1")"; }
declare -A best counts
for run in $(seq "$runs"); do
    for kind in ftp sftp; do
        for set in folders one; do
            for build in "${builds[@]}"; do
                result="$(backup "$kind" "$set" "$build")"
                seconds="${result%%|*}"
                result="${result#*|}"
                key="$kind $set $build"
                echo "$key run $run: $seconds s (${result#*|}), a file: ${result%%|*} | load $(load)"
                if [ -z "${best[$key]:-}" ] || [ "$(lower "${best[$key]}" "$seconds")" = "$seconds" ]; then
                    best[$key]="$seconds"
                    counts[$key]="${result%%|*}"
                fi
            done
            # Right after the engines' backups of the same files, so that the same load meets it.
            if [ "$kind" = ftp ]; then curl_upload "$set"; fi
        done
    done
done
rm -rf "$home/vke" "$data/vke"

echo
echo "vke.exe backups to servers, $set_files files of $set_mb MB; best of $runs; load now $(load)"
printf '%-20s %-6s %-13s %9s %9s %8s %13s  %s\n' build server set vke.exe curl ratio "one/folders" "a file (from the engine's log)"
for build in "${builds[@]}"; do
    name="$(label "$build")"
    for kind in ftp sftp; do
        for set in folders one; do
            key="$kind $set $build"
            s="${best[$key]}"
            ratio=-
            [ "$kind" = ftp ] && ratio=$(awk -v a="$s" -v b="${curl_s[$set]}" 'BEGIN { printf "%.2f", a / b }')
            c=-
            [ "$kind" = ftp ] && c="${curl_s[$set]}"
            per_folder=-
            [ "$set" = one ] && per_folder=$(awk -v a="$s" -v b="${best[$kind folders $build]}" 'BEGIN { printf "%.2f", a / b }')
            printf '%-20s %-6s %-13s %8.2fs %9s %8s %13s  %s\n' "$name" "$kind" \
                "$([ "$set" = one ] && echo "1 folder" || echo "100 folders")" "$s" "$c" "$ratio" "$per_folder" "${counts[$key]}"
        done
    done
done
echo "goals: vsftpd within 5.2 x curl; a file in one folder within 1.2 x a file in 100 folders"
for build in "${builds[@]}"; do
    echo "$(label "$build"): $build ($(git -C "$build/.." log -1 --format=%h 2>/dev/null || echo "no tree"))"
done
