#!/usr/bin/env bash
# SFTP throughput: one large file (512 MB) and 300 small files (16 KB), up and down, through
# the SFTP engine under wine and through OpenSSH's own sftp client, against one local sshd on
# port VK_PORT_BASE+46, and the raw socket speed of wine for the same bytes: a wine program
# sending or receiving them over loopback on VK_PORT_BASE+91 in calls of the engine's own size
# (256 KB, what its socket layer hands to Winsock at most). For the large file that is the
# platform's ceiling; for small files it is no ceiling, since every file also costs the
# protocol's round trips (open, write, close and the safe upload's rename). Builds first; prints
# the figures, the engine's share of the client's and of the raw socket, the milliseconds per
# small file, and the machine's load average. Both clients are timed after their login: the
# engine logs in before its clock starts, and each OpenSSH figure is the best of three whole sftp
# runs less the best of three runs that only log in and quit. Every copy of every run is compared
# with its original; a failed transfer, or a copy of either client that differs from its
# original, ends the benchmark as failed. The engine's figures are the best of VK_BENCH_RUNS runs
# (1 unless set); with VK_BENCH_OTHER_BUILD set to another build folder (an older version's, with
# its SftpBench.exe built), that build's engine is measured too, its runs alternating with this
# build's so that load on the machine hits both alike, and the table gets a row for each.
#   VK_BENCH_SFTP_MB=64 VK_BENCH_SFTP_FILES=100 bash scripts/bench/sftp.sh    for a quicker run
set -euo pipefail
source "$(dirname "$0")/../common.sh"
source "$(dirname "$0")/bench-tools.sh"
bash "$VK_ROOT/scripts/build.sh" >/dev/null
source "$VK_ROOT/scripts/wine-env.sh"

big_mb="${VK_BENCH_SFTP_MB:-512}"
small_count="${VK_BENCH_SFTP_FILES:-300}"
dir="$VK_BUILD/bench/sftp"
sshd_dir="$dir/sshd"
local_dir="$dir/local"
port=$((VK_PORT_BASE + 46))
user=vksftp
# The test account's secrets, so tests and benchmark leave it the same.
cmake_value() { sed -n "s/^set($1 \"\(.*\)\")$/\1/p" "$VK_ROOT/tests/transfer/Sftp.cmake"; }

work="$dir/ceiling"
fail() { bench_fail "$*"; }
source "$VK_ROOT/scripts/bench/wine-ceiling.sh"

cleanup() {
    vk_ceiling_stop
    bash "$VK_ROOT/tests/transfer/sshd.sh" stop "$sshd_dir"
    vk_wine_stop
    rm -rf "$local_dir" "$(cat "$sshd_dir/data-path" 2>/dev/null || echo "$sshd_dir/data")"
}
trap cleanup EXIT
vk_wine_prepare
bash "$VK_ROOT/tests/transfer/sshd.sh" start "$sshd_dir" "$user" \
    "$(cmake_value VK_SSHD_PASSWORD)" "$(cmake_value VK_SSHD_PASSPHRASE)" 46 1
data="$(cat "$sshd_dir/data-path")"
key="$sshd_dir/keys/id_ed25519"

vk_log "making the local files ($big_mb MB, $small_count x 16 KB)"
rm -rf "$local_dir" "$work" && mkdir -p "$local_dir/small" "$work"
head -c $((big_mb * 1048576)) /dev/urandom >"$local_dir/big.bin"
for ((i = 0; i < small_count; i++)); do head -c 16384 /dev/urandom >"$local_dir/small/$i"; done
install -d -o "$user" "$data/openssh" "$data/ours" "$local_dir/openssh-back"

now() { date +%s.%N; }
rate() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.1f", b / 1048576 / s }'; }
big_bytes=$((big_mb * 1048576))
small_bytes=$((small_count * 16384))

openssh() {
    sftp -q -b - -i "$key" -P "$port" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
        -o BatchMode=yes "$user@127.0.0.1" >/dev/null
}
declare -A theirs ours
# Seconds of one sftp run of the commands, from its start to its end.
openssh_seconds() {
    local t0 t1
    t0="$(now)"; openssh <<<"$1" || fail "OpenSSH sftp failed on: $1"; t1="$(now)"
    awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}
login_seconds="$(for _ in 1 2 3; do openssh_seconds "bye"; done | sort -g | head -1)"
# The copy COPY of ORIGINAL, a file or a folder, is equal to it.
same_copy() {
    if [ -d "$1" ]; then diff -r "$1" "$2" >/dev/null; else cmp -s "$1" "$2"; fi ||
        fail "OpenSSH's copy $2 differs from its original $1"
}
# The best of three sftp runs of the commands, each copying ORIGINAL to COPY (removed before the
# run, compared after it), less the best of the runs that only log in.
measure_openssh() {
    local what="$1" bytes="$2" commands="$3" original="$4" copy="$5" whole best=""
    for _ in 1 2 3; do
        rm -rf "$copy"
        whole="$(openssh_seconds "$commands")"
        same_copy "$original" "$copy"
        best="$(printf '%s\n%s\n' "${best:-$whole}" "$whole" | sort -g | head -1)"
    done
    theirs[$what]="$(rate "$bytes" "$(awk -v w="$best" -v l="$login_seconds" 'BEGIN { print (w - l > 0.001 ? w - l : 0.001) }')")"
}
vk_log "OpenSSH sftp client, best of three runs each (the best of three runs that only log in and quit: $login_seconds s, taken off each figure)"
measure_openssh upload-large "$big_bytes" "put $local_dir/big.bin $data/openssh/big.bin" \
    "$local_dir/big.bin" "$data/openssh/big.bin"
measure_openssh download-large "$big_bytes" "get $data/openssh/big.bin $local_dir/openssh-back/big.bin" \
    "$local_dir/big.bin" "$local_dir/openssh-back/big.bin"
measure_openssh upload-small "$small_bytes" "put -r $local_dir/small $data/openssh/small" \
    "$local_dir/small" "$data/openssh/small"
measure_openssh download-small "$small_bytes" "get -r $data/openssh/small $local_dir/openssh-back/small" \
    "$local_dir/small" "$local_dir/openssh-back/small"

vk_log "SFTP engine under wine (timed after its login)"
win() { echo "Z:${1//\//\\}"; }
builds=("$VK_BUILD")
if [ -n "${VK_BENCH_OTHER_BUILD:-}" ]; then
    builds+=("$(realpath "$VK_BENCH_OTHER_BUILD")")
    [ -f "${builds[1]}/bin/SftpBench.exe" ] || fail "no SftpBench.exe in ${builds[1]}/bin"
fi
# The engine of the build in ${builds[B]}: one run, its copies compared with the originals, each
# figure kept in ours[B:WHAT] when it is the best so far.
engine_once() {
    local b="$1" build="${builds[$1]}" engine_out what bytes seconds mbps
    rm -rf "$local_dir/back" "$data/ours" && install -d -o "$user" "$data/ours"
    engine_out="$(bench_run SftpBench timeout --kill-after=10 "${VK_BENCH_LIMIT:-1800}" "$VK_WINE" "$build/bin/SftpBench.exe" \
        "$port" "$user" "$(win "$key")" "$(win "$dir/known_hosts")" "$(win "$local_dir")" "$data/ours" big.bin "$small_count")"
    vk_log "engine of $build: $(awk '{ printf "%s %s MB/s; ", $1, $4 }' <<<"$engine_out")load $(load)"
    while read -r what bytes seconds mbps; do
        [ -n "$what" ] || continue
        if [ -z "${ours[$b:$what]:-}" ] || awk -v a="$mbps" -v b="${ours[$b:$what]}" 'BEGIN { exit !(a > b) }'; then
            ours[$b:$what]="$mbps"
        fi
    done <<<"$engine_out"
    for what in upload-large download-large upload-small download-small; do
        [ -n "${ours[$b:$what]:-}" ] || fail "SftpBench of $build gave no figure for $what: $engine_out"
    done
    cmp "$local_dir/big.bin" "$data/ours/big.bin" && cmp "$local_dir/big.bin" "$local_dir/back/big.bin" ||
        fail "the engine's copies differ from the original ($build)"
    diff -r "$local_dir/small" "$local_dir/back/small" >/dev/null ||
        fail "the engine's small copies differ from the originals ($build)"
}
for ((run = 0; run < ${VK_BENCH_RUNS:-1}; run++)); do
    for b in "${!builds[@]}"; do engine_once "$b"; done
done
engine_load="$(cut -d' ' -f1-3 /proc/loadavg)"

vk_log "wine's raw socket in the engine's call size"
# CSshSocketBatch's block: the most the engine gives one send or takes from one receive.
engine_block=262144
declare -A ceiling
vk_wine_ceiling "$big_bytes" $((VK_PORT_BASE + 91)) "$engine_block"
ceiling[upload-large]="$(rate "$big_bytes" "$(awk -v ms="$ceiling_up" 'BEGIN { print (ms > 0 ? ms : 1) / 1000 }')")"
ceiling[download-large]="$(rate "$big_bytes" "$(awk -v ms="$ceiling_down" 'BEGIN { print (ms > 0 ? ms : 1) / 1000 }')")"
vk_wine_ceiling "$small_bytes" $((VK_PORT_BASE + 91)) "$engine_block"
ceiling[upload-small]="$(rate "$small_bytes" "$(awk -v ms="$ceiling_up" 'BEGIN { print (ms > 0 ? ms : 1) / 1000 }')")"
ceiling[download-small]="$(rate "$small_bytes" "$(awk -v ms="$ceiling_down" 'BEGIN { print (ms > 0 ? ms : 1) / 1000 }')")"

share() { awk -v a="${1:-0}" -v b="$2" 'BEGIN { printf "%.2fx", a / (b > 0 ? b : 1) }'; }
per_file() { awk -v r="${1:-0}" 'BEGIN { printf "%.1f", (r > 0 ? 16384 / 1048576 / r * 1000 : 0) }'; }
printf '%-16s %12s %13s %15s %9s %9s\n' measurement "engine MB/s" "OpenSSH MB/s" "raw socket MB/s" "/OpenSSH" "/raw"
for b in "${!builds[@]}"; do
    [ "${#builds[@]}" = 1 ] || echo "engine of ${builds[$b]}:"
    for what in upload-large download-large upload-small download-small; do
        printf '%-16s %12s %13s %15s %9s %9s\n' "$what" "${ours[$b:$what]}" "${theirs[$what]}" "${ceiling[$what]}" \
            "$(share "${ours[$b:$what]}" "${theirs[$what]}")" "$(share "${ours[$b:$what]}" "${ceiling[$what]}")"
    done
    for what in upload-small download-small; do
        echo "$what: engine $(per_file "${ours[$b:$what]}") ms per file, OpenSSH $(per_file "${theirs[$what]}") ms per file"
    done
done
echo "both clients timed after their login (OpenSSH: its best of three runs less the best of three that only log in, $login_seconds s)"
echo "engine runs: best of ${VK_BENCH_RUNS:-1} each; load average after them: $engine_load"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
