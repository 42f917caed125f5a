#!/usr/bin/env bash
# The zip and encrypt actions on real files, each the best of two runs, against Debian's
# `zip -6` on the same data and against the raw Blowfish speed of the same build:
#   - one file of 1 GB (half random, half text), and 10,000 small files (1-8 KB);
#   - encryption of the 1 GB file, against raw Blowfish over the same number of bytes;
#   - the temporary space each action used (its archive or ".enc" file) against the input.
# Both zip programs are timed from their start on the folder to the written archive, the listing
# of the folder included. Every run of ours is checked before the next: each archive is unpacked
# by `unzip` and compared with its input, each ".enc" file decrypted and compared with the 1 GB
# file; a failed run or a wrong output ends the benchmark with its error instead of a figure.
#   scripts/bench/zip.sh [MEGABYTES]      (default 1000)
set -euo pipefail
source "$(dirname "$0")/../common.sh"
source "$(dirname "$0")/bench-data.sh"
source "$(dirname "$0")/bench-tools.sh"
bash "$VK_ROOT/scripts/build.sh" >/dev/null
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
trap 'vk_wine_stop; rm -rf "$work"' EXIT

megabytes="${1:-1000}"
work="$(mktemp -d)"
bench() { bench_run "ZipBench $1" "$VK_WINE" "$VK_BUILD/bin/ZipBench.exe" "$@"; }
seconds() { sed -n 's/.*seconds=\([0-9.]*\).*/\1/p'; }
# The line of the faster of two runs of ZipBench; OUTPUT is removed before each run, and each
# run's OUTPUT is checked by CHECK OUTPUT before the next run.
best_of_two() {
    local output="$1" check="$2" first second
    shift 2
    rm -f "$output"; first="$(bench "$@")"; "$check" "$output"
    rm -f "$output"; second="$(bench "$@")"; "$check" "$output"
    [ -n "$(seconds <<<"$first")" ] && [ -n "$(seconds <<<"$second")" ] || bench_fail "ZipBench $1 gave no time"
    printf '%s\n%s\n' "$first" "$second" | sort -t= -k3 -g | head -1
}
# The best of two runs of a command, in seconds.
timed() {
    python3 -c 'import subprocess, sys, time
best = None
for run in range(2):
    start = time.monotonic()
    subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
    took = time.monotonic() - start
    best = took if best is None else min(best, took)
print("%.3f" % best)' "$@" || bench_fail "$*"
}
# An archive of ours unpacked by unzip (which checks each entry's CRC) holds the files of the
# input, equal to them.
unpacks_to() {
    local archive="$1" input="$2"
    rm -rf "$work/unpacked"
    unzip -q "$archive" -d "$work/unpacked" >/dev/null || bench_fail "unzip finds $archive damaged"
    bench_same_files "$archive does not hold the files of $input" "$input" "$work/unpacked"
    rm -rf "$work/unpacked"
}
big_archive_checked() { unpacks_to "$1" "$work/big.bin"; }
many_archive_checked() { unpacks_to "$1" "$work/many"; }
# An encrypted file of ours decrypts to the 1 GB file.
encrypted_checked() {
    rm -f "$work/decrypted.bin"
    bench "decrypt" "$(win "$1")" "$(win "$work/decrypted.bin")" >/dev/null
    cmp -s "$work/decrypted.bin" "$work/big.bin" || bench_fail "$1 does not decrypt to the file it encrypted"
    rm -f "$work/decrypted.bin"
}

mkdir -p "$work/many"
vk_bench_big_file "$work/big.bin" "$megabytes"
vk_bench_text_files "$work/many" 14

ours_big="$(best_of_two "$work/big.zip" big_archive_checked zip "$(win "$work/big.zip")" "$(win "$work/big.bin")")"
big_zip_size="$(stat -c %s "$work/big.zip")"
ours_many="$(best_of_two "$work/many.zip" many_archive_checked zip "$(win "$work/many.zip")" "$(win "$work/many")")"
many_zip_size="$(stat -c %s "$work/many.zip")"
rm -f "$work/big.zip" "$work/many.zip"
infozip_big="$(timed bash -c "rm -f '$work/iz-big.zip'; zip -6 -q -j '$work/iz-big.zip' '$work/big.bin'")"
infozip_many="$(timed bash -c "rm -f '$work/iz-many.zip'; cd '$work' && zip -6 -q -r iz-many.zip many")"
rm -f "$work"/iz-*.zip

input_big="$(stat -c %s "$work/big.bin")"
input_many="$(du -sb "$work/many" | cut -f1)"
ours_enc="$(best_of_two "$work/big.enc" encrypted_checked encrypt "$(win "$work/big.bin")" "$(win "$work/big.enc")")"
enc_size="$(stat -c %s "$work/big.enc")"
raw="$(bench blowfish "$input_big")"
[ -n "$(seconds <<<"$raw")" ] || bench_fail "ZipBench blowfish gave no time"

echo "$ours_big"; echo "$ours_many"; echo "$ours_enc"; echo "$raw"
echo "name=infozip_one_file seconds=$infozip_big"
echo "name=infozip_many_files seconds=$infozip_many"
awk -v ob="$(echo "$ours_big" | seconds)" -v ib="$infozip_big" \
    -v om="$(echo "$ours_many" | seconds)" -v im="$infozip_many" \
    -v oe="$(echo "$ours_enc" | seconds)" -v re="$(echo "$raw" | seconds)" \
    -v zb="$big_zip_size" -v zm="$many_zip_size" -v ze="$enc_size" -v nb="$input_big" -v nm="$input_many" 'BEGIN {
    printf "zip one file:    %.2f s vs zip -6 %.2f s, ratio %.2f (goal <= 1.20)\n", ob, ib, ob / ib
    printf "zip 10000 files: %.2f s vs zip -6 %.2f s, ratio %.2f (goal <= 1.20; both with the folder listing)\n", om, im, om / im
    printf "encrypt:         %.2f s vs raw Blowfish %.2f s over the same %d bytes, ratio %.2f (goal <= 1.20)\n", oe, re, nb, oe / re
    printf "temporary space: archive %.2f, archive of small files %.2f, .enc %.2f of the input (goal <= 1.00 + record overhead)\n", zb / nb, zm / nm, ze / nb
}'
