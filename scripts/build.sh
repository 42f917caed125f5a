#!/usr/bin/env bash
# Configures and builds every Vaultkeep program (and the tests) into $VK_BUILD.
set -euo pipefail
source "$(dirname "$0")/common.sh"

# The dependencies build side by side: downloads, unpacking and configure steps of one overlap the
# compiles of another (each script waits on the locks of what it needs, and prints its folder).
deps=("$VK_ROOT"/scripts/deps/*.sh) outputs=() pids=() prefixes=()
for dep in "${deps[@]}"; do
    outputs+=("$(mktemp)")
    bash "$dep" >"${outputs[-1]}" &
    pids+=($!)
done
for i in "${!deps[@]}"; do
    wait "${pids[$i]}" || { vk_log "$(basename "${deps[$i]}") failed"; exit 1; }
    prefixes+=("$(cat "${outputs[$i]}")")
    rm -f "${outputs[$i]}"
done
dep_list="$(IFS=';'; echo "${prefixes[*]}")"

cmake -S "$VK_ROOT" -B "$VK_BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$VK_TOOLCHAIN" \
    -DVK_DEP_PREFIXES="$dep_list" \
    "$@" >"$VK_BUILD.configure.log" 2>&1 || { cat "$VK_BUILD.configure.log"; exit 1; }
cmake --build "$VK_BUILD" -j "$VK_JOBS"
