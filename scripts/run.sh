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
        return
    fi
    # The first free display number from 90 on.
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    setsid Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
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
    if alive "$(saved_pid vke)"; then
        vk_log "vke.exe runs already (stop it with: bash scripts/run.sh stop)"
    else
        setsid "$VK_WINE" "$VK_BUILD/bin/vke.exe" >"$VK_RUN_STATE/vke.out" 2>&1 </dev/null &
        echo $! >"$VK_RUN_STATE/vke.pid"
        sleep 2
        alive "$(saved_pid vke)" || { vk_log "vke.exe ended at start-up (see $VK_RUN_STATE/vke.out)"; exit 1; }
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

case "${1:-start}" in
    stop)
        stop_product
        ;;
    screenshot)
        take_screenshot "${2:-}"
        ;;
    start)
        bash "$VK_ROOT/scripts/bootstrap.sh"
        # Only the product: the tests and benchmarks are built by scripts/test.sh.
        bash "$VK_ROOT/scripts/build.sh" --product
        vk_log "programs built in $VK_BUILD/bin:"
        ls -1 "$VK_BUILD/bin" 2>/dev/null | grep -iE '\.(exe|dll)$' >&2 || true
        start_product
        ;;
    *)
        echo "usage: bash scripts/run.sh [start|stop|screenshot [file.png]]" >&2
        exit 2
        ;;
esac
