#!/usr/bin/env bash
# Installs the Debian packages a fresh Debian 12 machine needs to build and test Vaultkeep; safe to
# run again. The dependencies that Debian has only as source are built into the cache by
# scripts/build.sh, which needs their folders anyway (asking for them twice cost a second of every
# start of the product).
set -euo pipefail
source "$(dirname "$0")/common.sh"

packages=(
    cmake ninja-build g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
    wine64 xvfb xauth x11-apps x11-utils imagemagick bzip2 binutils-mingw-w64-x86-64
    dpkg-dev perl make mingw-w64-tools libwine-dev fonts-wine
    vsftpd openssh-server openssh-client openssl curl python3 python3-aiosmtpd zip unzip
    fp-utils
)

# One query for all of them: one query a package took two seconds on a machine that has them all.
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)"
missing=()
for p in "${packages[@]}"; do
    grep -qx "$p install ok installed" <<<"$installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    vk_log "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
