#!/usr/bin/env bash
# minizip (the zip archive library of zlib's contrib folder) as a static library for mingw, for
# the backup's zip archives. Built from Debian 12's `zlib` source package, the same zlib release
# as the mingw zlib the programs link (libz-mingw-w64-dev). The security suite's sources are not
# served, so the main suite's version is pinned; should the mirror have moved on, its current one
# is used. The sources come through an apt source list of this script's own (scripts/common.sh),
# so the machine's apt setup stays untouched.
set -euo pipefail
source "$(dirname "$0")/../common.sh"

pinned="1:1.2.13.dfsg-1"
sources=(ioapi.c zip.c unzip.c iowin32.c)
headers=(ioapi.h zip.h unzip.h iowin32.h crypt.h)

# The cache key drops the epoch: folder names with a colon confuse search paths.
prefix_of() { echo "$VK_DEPS/minizip-${1#*:}"; }

update_index() {
    vk_own_apt_index minizip <<'SRC'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
SRC
}

# Downloads (signature and hashes checked by apt and dpkg-source) and unpacks one version.
fetch() {
    local ver="$1" dir="$2"
    rm -rf "$dir" && mkdir -p "$dir"
    vk_own_apt_source minizip "zlib=$ver" "$dir"
}

# A handful of C files: compiled straight into one archive, no build system needed. Each step
# checks its own result: the caller runs this in a list (`|| ...`), where `set -e` does not act.
compile() {
    local src="$1/contrib/minizip" prefix="$2" tmp="$3" cc=x86_64-w64-mingw32-gcc-posix f
    mkdir -p "$tmp/obj" "$prefix/lib" "$prefix/include/minizip" || return 1
    for f in "${sources[@]}"; do
        "$cc" -O2 -DNOCRYPT -DNOUNCRYPT -c "$src/$f" -o "$tmp/obj/${f%.c}.o" 2>>"$tmp/build.log" || return 1
    done
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libminizip.a" "$tmp"/obj/*.o || return 1
    for f in "${headers[@]}"; do cp "$src/$f" "$prefix/include/minizip/" || return 1; done
}

build() {
    local ver="$pinned" prefix; prefix="$(prefix_of "$ver")"
    [ -f "$prefix/.done" ] && { echo "$prefix"; return 0; }
    update_index
    local tmp; tmp="$(mktemp -d)"
    if ! fetch "$ver" "$tmp/src-pkg"; then
        ver="$(vk_own_apt minizip apt-cache showsrc zlib | sed -n 's/^Version: //p' | sort -V | tail -1)"
        [ -n "$ver" ] || { vk_log "no zlib sources found"; return 1; }
        prefix="$(prefix_of "$ver")"
        if [ -f "$prefix/.done" ]; then rm -rf "$tmp"; echo "$prefix"; return 0; fi
        fetch "$ver" "$tmp/src-pkg" || { vk_log "cannot fetch the zlib $ver sources"; return 1; }
    fi
    vk_log "building minizip of zlib $ver for mingw"
    rm -rf "$prefix"
    ( compile "$tmp/src-pkg/src" "$prefix" "$tmp" ) || { vk_log "minizip build failed, see $tmp"; return 1; }
    rm -rf "$tmp"
    touch "$prefix/.done"
    echo "$prefix"
}
vk_locked minizip build
