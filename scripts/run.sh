#!/usr/bin/env bash
# The main job: installs what is missing, builds the Vaultkeep programs into build/bin and starts
# the product under wine: the engine vke.exe (its tray icon), then the user's program vk.exe.
#
#   bash scripts/run.sh          build and start (an engine that already runs is left alone)
#   bash scripts/run.sh stop     ask the engine to shut down (vkstop.exe) and end what run.sh started
#   bash scripts/run.sh screenshot [file.png]
#                                save a picture of the product's display (default vaultkeep-screen.png)
#
# The product runs in a wine prefix of its own, $VK_RUN_PREFIX (default
# ~/.local/share/vaultkeep/wineprefix), which keeps the engine's settings and log between runs.
# It uses the display in DISPLAY when one answers; otherwise it starts a virtual display (Xvfb)
# and leaves it running with the engine until "stop". Nothing of a virtual display is seen by
# itself: the script then says how to look at it (the screenshot command, and a VNC server when
# x11vnc is installed).
set -euo pipefail
source "$(dirname "$0")/common.sh"

VK_RUN_PREFIX="${VK_RUN_PREFIX:-$HOME/.local/share/vaultkeep/wineprefix}"
VK_RUN_STATE="$VK_RUN_PREFIX/.vaultkeep-run"
VK_WINE=/usr/lib/wine/wine64
VK_WINESERVER=/usr/lib/wine/wineserver
export WINEPREFIX="$VK_RUN_PREFIX" WINEARCH=win64 WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

alive() { [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null; }
saved_pid() { cat "$VK_RUN_STATE/$1.pid" 2>/dev/null || true; }

# The display of the last start, so that "stop" talks to the same wine server.
use_saved_display() {
    if [ -f "$VK_RUN_STATE/display" ]; then
        export DISPLAY="$(cat "$VK_RUN_STATE/display")"
    fi
}

choose_display() {
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        return
    fi
    local xvfb_pid
    xvfb_pid="$(saved_pid xvfb)"
    if alive "$xvfb_pid" && [ -f "$VK_RUN_STATE/display" ]; then
        export DISPLAY="$(cat "$VK_RUN_STATE/display")"
        vk_log "the product's virtual display $DISPLAY runs already"
        show_virtual_display
        return
    fi
    # The first free display number from 90 on.
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    # -noreset: a display that starts afresh whenever its last program has left would drop the
    # engine and vk.exe started just as the display check's last look left.
    setsid Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 </dev/null &
    echo $! >"$VK_RUN_STATE/xvfb.pid"
    export DISPLAY=":$n"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    vk_log "no display answered: started a virtual display $DISPLAY"
    show_virtual_display
}

# How to look at the virtual display: a picture of it, or a VNC viewer through x11vnc when that is
# installed (started by the user, with a password of their choice: a server here would be open to
# every account of the machine).
show_virtual_display() {
    vk_log "to see it: bash scripts/run.sh screenshot [file.png]"
    if command -v x11vnc >/dev/null 2>&1; then
        vk_log "or watch it live: x11vnc -display $DISPLAY -localhost -usepw, then a VNC viewer on localhost"
    fi
}

# A crashing program ends after its own failure report, without wine's crash dialog or debugger.
configure_crash_handling() {
    [ -f "$VK_RUN_PREFIX/.vaultkeep-crash-settings" ] && return 0
    "$VK_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1 </dev/null
    "$VK_WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ \
        /d vk-no-debugger.exe /f >/dev/null 2>&1 </dev/null
    touch "$VK_RUN_PREFIX/.vaultkeep-crash-settings"
}

# Wine's X11 driver leaves its windows' frames to a window manager by default ("managed"). With none
# on the display, such windows get no title bar or close box and cannot be moved (the help
# viewer's window, which has no button of its own to close it, then stays open), and every
# closing dialog or message box stalls the program about 2 s while wine waits for a window manager
# to answer. Without a window manager wine therefore frames its windows itself (Managed=N): title
# bars with close boxes, and closing at once. Under a window manager the value the script set is
# taken out again.
configure_window_frames() {
    local key='HKCU\Software\Wine\X11 Driver' marker="$VK_RUN_PREFIX/.vaultkeep-unmanaged"
    if window_manager_runs; then
        [ -f "$marker" ] || return 0
        "$VK_WINE" reg delete "$key" /v Managed /f >/dev/null 2>&1 </dev/null || true
        rm -f "$marker"
    else
        [ -f "$marker" ] && return 0
        "$VK_WINE" reg add "$key" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null
        touch "$marker"
    fi
}

# A window manager that follows the usual desktop conventions names its check window on the root.
window_manager_runs() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

take_screenshot() {
    local file="${1:-vaultkeep-screen.png}"
    use_saved_display
    [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1 || { vk_log "the product's display does not answer"; exit 1; }
    import -display "$DISPLAY" -window root "$file"
    vk_log "the display $DISPLAY saved to $file"
}

# Without a desktop, wine shows the notification icons in a small window of its own over the
# top left corner, where vk's menu bar is: it goes to the bottom right corner once it shows.
place_tray_window() {
    [ -f "$VK_BUILD/bin/PlaceTrayWindow.exe" ] || return 0
    setsid "$VK_WINE" "$VK_BUILD/bin/PlaceTrayWindow.exe" >/dev/null 2>&1 </dev/null &
}

# The engine is up once it has a window on the display (its tray icon's); an engine that ends
# before that failed to start. A minute is far more than a start takes on a loaded machine.
wait_for_engine_window() {
    local pid
    pid="$(saved_pid vke)"
    for _ in $(seq 600); do
        alive "$pid" || return 1
        xwininfo -display "$DISPLAY" -root -tree 2>/dev/null | grep -q '("vke.exe" ' && return 0
        sleep 0.1
    done
    vk_log "vke.exe shows no window after a minute; vk.exe starts anyway"
}

start_product() {
    mkdir -p "$VK_RUN_STATE"
    choose_display
    echo "$DISPLAY" >"$VK_RUN_STATE/display"
    if [ ! -f "$VK_RUN_PREFIX/.vaultkeep-ready" ]; then
        vk_log "creating the product's wine prefix $VK_RUN_PREFIX"
        "$VK_WINE" wineboot -i >/dev/null 2>&1 </dev/null || true
        "$VK_WINESERVER" -w
        touch "$VK_RUN_PREFIX/.vaultkeep-ready"
    fi
    vk_wine_link_fonts "$VK_RUN_PREFIX"
    configure_crash_handling
    configure_window_frames
    if alive "$(saved_pid vke)"; then
        vk_log "vke.exe runs already (stop it with: bash scripts/run.sh stop)"
    else
        setsid "$VK_WINE" "$VK_BUILD/bin/vke.exe" >"$VK_RUN_STATE/vke.out" 2>&1 </dev/null &
        echo $! >"$VK_RUN_STATE/vke.pid"
        wait_for_engine_window || { vk_log "vke.exe ended at start-up (see $VK_RUN_STATE/vke.out)"; exit 1; }
        vk_log "vke.exe runs on display $DISPLAY (its icon is in the notification area)"
    fi
    place_tray_window
    if [ -f "$VK_BUILD/bin/vk.exe" ]; then
        setsid "$VK_WINE" "$VK_BUILD/bin/vk.exe" >"$VK_RUN_STATE/vk.out" 2>&1 </dev/null &
        echo $! >"$VK_RUN_STATE/vk.pid"
        vk_log "vk.exe started"
    fi
    vk_log "stop the product with: bash scripts/run.sh stop"
}

stop_product() {
    use_saved_display
    local vke_pid
    vke_pid="$(saved_pid vke)"
    if [ -d "$VK_RUN_PREFIX" ] && [ -f "$VK_BUILD/bin/vkstop.exe" ]; then
        "$VK_WINE" "$VK_BUILD/bin/vkstop.exe" >/dev/null 2>&1 </dev/null || true
    fi
    # The engine lets a running backup end its current step and writes its settings first.
    for _ in $(seq 600); do alive "$vke_pid" || break; sleep 0.1; done
    if alive "$vke_pid"; then
        vk_log "vke.exe did not end within a minute; it is left running (pid $vke_pid)"
        exit 1
    fi
    [ -d "$VK_RUN_PREFIX" ] && "$VK_WINESERVER" -k >/dev/null 2>&1 || true
    local xvfb_pid
    xvfb_pid="$(saved_pid xvfb)"
    if alive "$xvfb_pid"; then
        kill "$xvfb_pid" 2>/dev/null || true
    fi
    rm -f "$VK_RUN_STATE"/*.pid "$VK_RUN_STATE/display"
    vk_log "Vaultkeep stopped"
}

# Builds only the product (the tests and benchmarks are built by scripts/test.sh). The build's
# hundreds of lines go to a log; a failed build shows its error from there.
build_product() {
    local log="$VK_BUILD.run-build.log"
    vk_log "building the programs (log: $log)"
    if ! bash "$VK_ROOT/scripts/build.sh" --product >"$log" 2>&1; then
        vk_log "the build failed:"
        show_build_error "$log"
        exit 1
    fi
    # The product's parts as the build names them (build/bin also holds the tests' programs once
    # scripts/test.sh ran), and the help file.
    local parts
    parts="$(ninja -C "$VK_BUILD" -t query vk_product | sed -n 's|^ *bin/||p' | paste -sd' ' || true)"
    [ -f "$VK_BUILD/bin/vk.chm" ] && parts="$parts vk.chm"
    vk_log "built in $VK_BUILD/bin: $parts"
}

# The failed steps of a build log with the compiler's messages (ninja heads them "FAILED:"), or
# the log's end when no step failed (a configure error).
show_build_error() {
    if grep -q '^FAILED: ' "$1"; then
        sed -n '/^FAILED: /,$p' "$1" | grep -v '^\[[0-9]*/[0-9]*\] ' | head -n 60 >&2
    else
        tail -n 30 "$1" >&2
    fi
}

case "${1:-start}" in
    stop)
        stop_product
        ;;
    screenshot)
        take_screenshot "${2:-}"
        ;;
    start)
        bash "$VK_ROOT/scripts/bootstrap.sh"
        build_product
        start_product
        ;;
    *)
        echo "usage: bash scripts/run.sh [start|stop|screenshot [file.png]]" >&2
        exit 2
        ;;
esac
