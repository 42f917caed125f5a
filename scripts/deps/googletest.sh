#!/usr/bin/env bash
# GoogleTest for mingw, built from Debian's sources in /usr/src/googletest.
set -euo pipefail
source "$(dirname "$0")/../common.sh"
ver="$(vk_deb_version googletest)"
prefix="$VK_DEPS/googletest-$ver"
build() {
    [ -f "$prefix/.done" ] && return 0
    vk_log "building GoogleTest $ver for mingw"
    local tmp; tmp="$(mktemp -d)"
    cmake -S /usr/src/googletest -B "$tmp" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$VK_TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_EXE_LINKER_FLAGS="-static" -Dgtest_force_shared_crt=OFF >/dev/null
    cmake --build "$tmp" -j "$VK_JOBS" >/dev/null
    cmake --install "$tmp" >/dev/null
    rm -rf "$tmp"
    touch "$prefix/.done"
}
vk_locked googletest build
echo "$prefix"
