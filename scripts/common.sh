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

# Refuses ctest's own repeats among the arguments "$@" given to the test scripts: a test that
# ctest runs again reports only its last try, so a failed assertion would pass unseen. The scripts
# repeat only a test that ended as a wine start that dies under load ends, and each repeat is
# listed beside its first outcome. A test preset (--preset) that repeats, as ctest reads
# it in FOLDER (where ctest runs), is refused as well.
#   vk_refuse_ctest_repeats FOLDER [ctest arguments]
vk_refuse_ctest_repeats() {
    local folder="$1" argument preset="" after_preset="" repeat
    shift
    local advice="Run the command again to see whether a failure comes back."
    for argument in "$@"; do
        if [ -n "$after_preset" ]; then
            preset="$argument"
            after_preset=""
        fi
        case "$argument" in
        --repeat | --repeat=* | --repeat-until-fail | --repeat-until-fail=*)
            vk_log "ctest's $argument is not taken here: a repeated test reports only its last try, so a failed try would pass unseen. $advice"
            return 1
            ;;
        --preset) after_preset=1 ;;
        --preset=*) preset="${argument#--preset=}" ;;
        esac
        if [ -n "$preset" ]; then
            if repeat="$(python3 "$VK_ROOT/scripts/ctest_preset_repeats.py" "$folder" "$preset")"; then
                vk_log "ctest's test preset $preset repeats its tests ($repeat) and is not taken here: a repeated test reports only its last try, so a failed try would pass unseen. $advice"
                return 1
            fi
            preset=""
        fi
    done
}

# Runs "$@" while holding a lock named $1, so parallel scripts never build one dependency twice.
vk_locked() {
    local name="$1"; shift
    ( flock 9; "$@" ) 9>"$VK_DEPS/.$name.lock"
}

# Puts wine's own fonts (Debian's fonts-wine: "MS Sans Serif", Tahoma and the others, drawn to
# the metrics of the Windows fonts of those names) into the font folder of the prefix PREFIX.
# Wine does not take them from its data folder here; without them the dialogs' "MS Sans Serif"
# comes out as DejaVu Sans, whose wider letters cut the dialogs' texts.
vk_wine_link_fonts() {
    local folder="$1/drive_c/windows/Fonts" font
    mkdir -p "$folder"
    for font in /usr/share/wine/fonts/*; do
        [ -e "$font" ] && ln -sfn "$font" "$folder/"
    done
    return 0
}

# Builds the dependencies that Debian has only as source into the cache, side by side: downloads,
# unpacking and configure steps of one overlap the compiles of another (each script waits on the
# locks of what it needs). Prints their folders, one a line, in the order of their scripts.
vk_build_deps() {
    local deps=("$VK_ROOT"/scripts/deps/*.sh) outputs=() pids=() i
    for i in "${!deps[@]}"; do
        outputs+=("$(mktemp)")
        bash "${deps[$i]}" >"${outputs[$i]}" &
        pids+=($!)
    done
    for i in "${!deps[@]}"; do
        wait "${pids[$i]}" || { vk_log "$(basename "${deps[$i]}") failed"; rm -f "${outputs[@]}"; return 1; }
    done
    cat "${outputs[@]}"
    rm -f "${outputs[@]}"
}

# The version of an installed Debian package, for cache keys.
vk_deb_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }

# apt-get and apt-cache with a source list, index and cache of the script's own under
# $VK_DEPS/.NAME-apt, so the machine's apt setup (/etc/apt) stays untouched. The cache folder is
# out of reach of apt's unprivileged download user, so apt downloads as the caller.
#   vk_own_apt NAME TOOL ARGS...
vk_own_apt() {
    local dir="$VK_DEPS/.$1-apt" tool="$2"; shift 2
    "$tool" -o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts=/dev/null \
        -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" \
        -o APT::Sandbox::User=root "$@"
}

# Writes NAME's source list from the lines on standard input and fetches its index.
vk_own_apt_index() {
    local dir="$VK_DEPS/.$1-apt"
    mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
    cat >"$dir/sources.list"
    vk_own_apt "$1" apt-get update -qq >/dev/null
}

# Downloads one Debian source package through NAME's list into DIR (an empty folder) and unpacks
# it into DIR/src. apt checks the signed index and the hashes of what it downloads; dpkg-source
# checks the unpacked files against the package's description.
#   vk_own_apt_source NAME PACKAGE=VERSION DIR
vk_own_apt_source() {
    local name="$1" spec="$2" dir="$3"
    ( cd "$dir" && vk_own_apt "$name" apt-get source -qq --download-only "$spec" >/dev/null 2>&1 ) || return 1
    ( cd "$dir" && dpkg-source -x ./*.dsc src >/dev/null 2>&1 ) || return 1
}

# A source package of Debian 12's main suite, through a list of its own (for scripts that name
# only the package):  vk_apt_source PACKAGE=VERSION DIR  unpacks into DIR/src.
vk_apt_source() {
    [ -f "$VK_DEPS/.bookworm-src-apt/sources.list" ] || vk_own_apt_index bookworm-src <<'SRC'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
SRC
    mkdir -p "$2"
    vk_own_apt_source bookworm-src "$1" "$2"
}

# For benchmark scripts whose programs have windows (the wine server must start inside a display):
# builds, then runs the calling script again inside a virtual display, with "--inside-display"
# before its arguments; does nothing when it already runs there.
#   vk_bench_in_display "$0" "$@"
vk_bench_in_display() {
    local script="$1"; shift
    [ "${1:-}" = "--inside-display" ] && return 0
    bash "$VK_ROOT/scripts/build.sh" >/dev/null
    # -noreset as in the tests' displays (scripts/wine-env.sh).
    exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$script" --inside-display "$@"
}
