#!/usr/bin/env bash
# ProFTPD with its TLS module, a second FTP server for the tests. Its Debian package conflicts
# with vsftpd (both provide ftp-server), so the packages are unpacked into the cache instead of
# installed, together with the libraries it needs that a test machine lacks. Prints the folder.
set -euo pipefail
source "$(dirname "$0")/../common.sh"
ver="$(apt-cache policy proftpd-core 2>/dev/null | sed -n 's/^ *Candidate: *//p')"
[ -n "$ver" ] && [ "$ver" != "(none)" ] || { vk_log "proftpd-core is not known to apt"; exit 1; }
prefix="$VK_DEPS/proftpd-$ver"
packages=(proftpd-core proftpd-mod-crypto libhiredis0.14 libmemcached11 libmemcachedutil2 libhashkit2
          libpcre2-posix3 libsodium23)
unpack() {
    [ -f "$prefix/.done" ] && return 0
    vk_log "unpacking ProFTPD $ver"
    local tmp; tmp="$(mktemp -d)"
    chown _apt "$tmp" 2>/dev/null || true
    ( cd "$tmp" && apt-get download -qq "${packages[@]}" >/dev/null 2>&1 )
    rm -rf "$prefix"
    mkdir -p "$prefix"
    for deb in "$tmp"/*.deb; do dpkg-deb -x "$deb" "$prefix"; done
    rm -rf "$tmp"
    "$prefix/usr/sbin/proftpd" -v >/dev/null 2>&1 ||
        LD_LIBRARY_PATH="$prefix/usr/lib/x86_64-linux-gnu" "$prefix/usr/sbin/proftpd" -v >/dev/null
    touch "$prefix/.done"
}
vk_locked proftpd unpack
echo "$prefix"
