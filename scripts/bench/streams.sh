#!/usr/bin/env bash
# Throughput of the stream classes (MB = 10^6 bytes per second), each the best of a few runs:
# Blowfish ECB over 256 MB against OpenSSL's Blowfish on this machine (run natively, legacy
# provider), the encrypted-record writer and reader over 128 MB, and the double-deflate chain
# of the settings file on 64 MB of mixed data against zlib doing the same two passes directly.
#   scripts/bench/streams.sh
set -euo pipefail
source "$(dirname "$0")/../common.sh"
bash "$VK_ROOT/scripts/build.sh" >/dev/null
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
trap vk_wine_stop EXIT

results="$("$VK_WINE" "$VK_BUILD/bin/StreamBench.exe" </dev/null | tr -d '\r')"
echo "$results"
figure() { echo "$results" | sed -n "s/^name=$1 mb_per_s=\([0-9.]*\).*/\1/p"; }

# openssl speed prints thousands of bytes per second for the block size asked; the best of
# three runs, as for our own figures.
openssl_mbs() {
    for run in 1 2 3; do
        openssl speed -provider legacy -provider default -evp bf-ecb -bytes 16384 -seconds 2 "$@" 2>/dev/null |
            awk 'toupper($1) == "BF-ECB" { v = $2; sub(/k$/, "", v); print v / 1000 }'
    done | sort -g | tail -1 | awk '{ printf "%.1f", $1 }'
}
ssl_enc="$(openssl_mbs)"
ssl_dec="$(openssl_mbs -decrypt)"
echo "name=openssl_bf_ecb_encrypt mb_per_s=$ssl_enc"
echo "name=openssl_bf_ecb_decrypt mb_per_s=$ssl_dec"

awk -v be="$(figure blowfish_ecb_encrypt)" -v bd="$(figure blowfish_ecb_decrypt)" \
    -v oe="$ssl_enc" -v od="$ssl_dec" \
    -v chain="$(figure double_deflate_chain)" -v raw="$(figure raw_zlib_double_deflate)" 'BEGIN {
    printf "blowfish encrypt: %.1f MB/s vs openssl %.1f MB/s, ratio %.2f (goal >= 0.80)\n", be, oe, be / oe
    printf "blowfish decrypt: %.1f MB/s vs openssl %.1f MB/s, ratio %.2f (goal >= 0.80)\n", bd, od, bd / od
    printf "double deflate:   chain %.1f MB/s vs zlib %.1f MB/s, ratio %.2f (goal >= 0.90)\n", chain, raw, chain / raw
}'
