#!/usr/bin/env bash
# OpenSSL 3 as static libraries for mingw, built from Debian 12's `openssl` source package.
# The TLS engine and the SFTP engine link it. The security suite's sources are not served,
# so the main suite's version is pinned; should the mirror have moved on, its current one is used.
# The sources come through an apt source list of this script's own (scripts/common.sh), so the
# machine's apt setup stays untouched.
set -euo pipefail
source "$(dirname "$0")/../common.sh"

pinned="3.0.20-1~deb12u2"

prefix_of() { echo "$VK_DEPS/openssl-$1"; }

# Source entries for bookworm main only, so the version fetched is the main suite's.
update_index() {
    vk_own_apt_index openssl <<'SRC'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
SRC
}

fetch() {
    local ver="$1" dir="$2"
    rm -rf "$dir" && mkdir -p "$dir"
    vk_own_apt_source openssl "openssl=$ver" "$dir"
}

# Each step checks its own result: the caller runs this in a list (`|| ...`), where `set -e`
# does not act.
compile() {
    local src="$1" prefix="$2"
    cd "$src" &&
        ./Configure mingw64 no-shared no-tests no-module no-legacy \
            --cross-compile-prefix=x86_64-w64-mingw32- --prefix="$prefix" --libdir=lib \
            CC=gcc-posix CXX=g++-posix >/dev/null &&
        make -s -j "$VK_JOBS" build_libs >/dev/null 2>&1 &&
        make -s install_dev >/dev/null 2>&1
}

build() {
    local ver="$pinned" prefix; prefix="$(prefix_of "$ver")"
    [ -f "$prefix/.done" ] && { echo "$prefix"; return 0; }
    update_index
    local tmp; tmp="$(mktemp -d)"
    if ! fetch "$ver" "$tmp"; then
        ver="$(vk_own_apt openssl apt-cache showsrc openssl | sed -n 's/^Version: //p' | sort -V | tail -1)"
        [ -n "$ver" ] || { vk_log "no openssl sources found"; return 1; }
        prefix="$(prefix_of "$ver")"
        if [ -f "$prefix/.done" ]; then rm -rf "$tmp"; echo "$prefix"; return 0; fi
        fetch "$ver" "$tmp" || { vk_log "cannot fetch the openssl $ver sources"; return 1; }
    fi
    vk_log "building OpenSSL $ver for mingw (a few minutes)"
    rm -rf "$prefix"
    ( compile "$tmp/src" "$prefix" ) || { vk_log "OpenSSL build failed in $tmp"; return 1; }
    rm -rf "$tmp"
    touch "$prefix/.done"
    echo "$prefix"
}
vk_locked openssl build
