# Shared settings of the project's scripts. Sourced, never run.
VK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Dependency builds live outside the clone, keyed by version, so a rerun skips them.
VK_CACHE="${VK_CACHE:-$HOME/.cache/vaultkeep}"
VK_DEPS="$VK_CACHE/deps"
VK_BUILD="${VK_BUILD:-$VK_ROOT/build}"
VK_TOOLCHAIN="$VK_ROOT/cmake/toolchain-mingw64.cmake"
VK_JOBS="${VK_JOBS:-$(nproc)}"
mkdir -p "$VK_DEPS"

vk_log() { printf '[vaultkeep] %s\n' "$*" >&2; }

# Runs "$@" while holding a lock named $1, so parallel scripts never build one dependency twice.
vk_locked() {
    local name="$1"; shift
    ( flock 9; "$@" ) 9>"$VK_DEPS/.$name.lock"
}

# The version of an installed Debian package, for cache keys.
vk_deb_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }

# Fetches a Debian source package into $2 (an empty folder) as the unprivileged apt user.
vk_apt_source() {
    local spec="$1" dir="$2"
    mkdir -p "$dir" && chown _apt "$dir" 2>/dev/null || true
    ( cd "$dir" && apt-get source -qq --download-only "$spec" >/dev/null 2>&1 ) || return 1
    ( cd "$dir" && dpkg-source -x --no-check ./*.dsc src >/dev/null ) || return 1
}
