#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine needs to build and test Vaultkeep; safe to run again.
set -euo pipefail
source "$(dirname "$0")/common.sh"

packages=(
    cmake ninja-build g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
    wine64 xvfb xauth x11-apps x11-utils imagemagick bzip2 binutils-mingw-w64-x86-64
    dpkg-dev perl make mingw-w64-tools libwine-dev fonts-wine
    vsftpd openssh-server openssh-client openssl curl python3 python3-aiosmtpd zip unzip
    fp-utils
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    vk_log "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Dependencies that Debian has only as source, built once into the cache.
vk_build_deps >/dev/null
