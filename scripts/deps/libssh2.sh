#!/usr/bin/env bash
# libssh2 as a static library for mingw over the static OpenSSL of openssl.sh (the SFTP engine
# links it). Built from Debian 13's `libssh2` source package: 1.11 is the first release whose
# rsa-sha2 host keys and key exchange work against a current OpenSSH server. The sources come
# through an apt source list of this script's own (scripts/common.sh), so the machine's apt setup
# stays untouched.
set -euo pipefail
source "$(dirname "$0")/../common.sh"

pinned="1.11.1-1+deb13u2"
# Our changes to the library, applied before the build: SFTP reads and writes of 255 KB on servers
# that announce OpenSSH's limits extension (with the standard 30000 bytes kept for a server that
# answers a large read with fewer bytes), and no receive call before every packet sent. The
# patch's hash is part of the cache key: a changed patch is a new build.
patch_file="$(cd "$(dirname "$0")" && pwd)/libssh2-transfer.patch"
patch_key="p$(sha256sum "$patch_file" | cut -c1-12)"

prefix_of() { echo "$VK_DEPS/libssh2-$1+$patch_key"; }

update_index() {
    vk_own_apt_index libssh2 <<'SRC'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security trixie-security main
SRC
}

# Downloads (signature and hashes checked by apt and dpkg-source) and unpacks one version.
fetch() {
    local ver="$1" dir="$2"
    rm -rf "$dir" && mkdir -p "$dir"
    vk_own_apt_source libssh2 "libssh2=$ver" "$dir"
}

compile() {
    local src="$1" prefix="$2" ssl="$3" tmp="$4"
    cmake -S "$src" -B "$tmp/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$VK_TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_FIND_ROOT_PATH="$ssl" \
        -DCRYPTO_BACKEND=OpenSSL -DOPENSSL_ROOT_DIR="$ssl" -DOPENSSL_USE_STATIC_LIBS=ON \
        -DOPENSSL_INCLUDE_DIR="$ssl/include" \
        -DLIB_EAY="$ssl/lib/libcrypto.a" -DSSL_EAY="$ssl/lib/libssl.a" \
        -DOPENSSL_CRYPTO_LIBRARY="$ssl/lib/libcrypto.a" -DOPENSSL_SSL_LIBRARY="$ssl/lib/libssl.a" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
        -DENABLE_ZLIB_COMPRESSION=OFF -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON >"$tmp/configure.log" 2>&1 &&
        cmake --build "$tmp/build" -j "$VK_JOBS" >"$tmp/build.log" 2>&1 &&
        cmake --install "$tmp/build" >/dev/null
}

build() {
    local ssl="$1" ver="$pinned" prefix; prefix="$(prefix_of "$ver")"
    [ -f "$prefix/.done" ] && { echo "$prefix"; return 0; }
    update_index
    local tmp; tmp="$(mktemp -d)"
    if ! fetch "$ver" "$tmp/src-pkg"; then
        # The pinned revision left the mirror: take the newest one it offers.
        ver="$(vk_own_apt libssh2 apt-cache showsrc libssh2 | sed -n 's/^Version: //p' | sort -V | tail -1)"
        [ -n "$ver" ] || { vk_log "no libssh2 sources found"; return 1; }
        prefix="$(prefix_of "$ver")"
        if [ -f "$prefix/.done" ]; then rm -rf "$tmp"; echo "$prefix"; return 0; fi
        fetch "$ver" "$tmp/src-pkg" || { vk_log "cannot fetch the libssh2 $ver sources"; return 1; }
    fi
    vk_log "building libssh2 $ver ($patch_key) for mingw"
    patch -d "$tmp/src-pkg/src" -p1 --quiet <"$patch_file" || { vk_log "the libssh2 patch does not apply to $ver"; return 1; }
    rm -rf "$prefix"
    compile "$tmp/src-pkg/src" "$prefix" "$ssl" "$tmp" || { vk_log "libssh2 build failed, see $tmp"; return 1; }
    rm -rf "$tmp"
    touch "$prefix/.done"
    echo "$prefix"
}

# OpenSSL first: its script is locked and idempotent, and only prints its prefix.
openssl_prefix="$(bash "$(dirname "$0")/openssl.sh")"
vk_locked libssh2 build "$openssl_prefix"
