# The wine environment of the tests. Sourced after common.sh.
# Each build folder has a prefix of its own, so parallel builds never share wine state.
export WINEPREFIX="${WINEPREFIX:-$VK_BUILD/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEARCH=win64
# No Mono or Gecko installer may ever wait for a person.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Ports of the test peers are counted from here, so parallel runs can use separate ranges.
export VK_PORT_BASE="${VK_PORT_BASE:-47000}"
VK_WINE=/usr/lib/wine/wine64
VK_WINESERVER=/usr/lib/wine/wineserver

vk_wine_prepare() {
    mkdir -p "$WINEPREFIX"
    if [ ! -f "$WINEPREFIX/.vk-ready-2" ]; then
        vk_log "creating wine prefix $WINEPREFIX"
        "$VK_WINE" wineboot -i >/dev/null 2>&1 </dev/null || true
        "$VK_WINESERVER" -w
        # A crashing test program must end, never open wine's crash dialog or debugger.
        "$VK_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null
        # Without a named debugger wine falls back to winedbg; one that cannot start lets the process end.
        "$VK_WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d vk-no-debugger.exe /f >/dev/null 2>&1 </dev/null
        "$VK_WINESERVER" -w
        touch "$WINEPREFIX/.vk-ready-2"
    fi
    # A persistent server keeps ctest from waiting on wine's service processes after each test.
    # One left running by an interrupted earlier run of this prefix is used as it is: a second
    # one refuses to start (status 2), which would end the calling script without a word.
    "$VK_WINESERVER" -p >/dev/null 2>&1 </dev/null || true
    "$VK_WINE" wineboot >/dev/null 2>&1 </dev/null || true
}

vk_wine_stop() {
    "$VK_WINESERVER" -k >/dev/null 2>&1 || true
}
