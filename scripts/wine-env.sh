# The wine environment of the tests. Sourced after common.sh.
# Each build folder has a prefix of its own, so parallel builds never share wine state.
export WINEPREFIX="${WINEPREFIX:-$VK_BUILD/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEARCH=win64
# No Mono or Gecko installer may ever wait for a person.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Ports of the test peers are counted from VK_PORT_BASE, so parallel runs can use separate ranges.
source "$VK_ROOT/scripts/peers.sh"
vk_check_port_base
VK_WINE=/usr/lib/wine/wine64
VK_WINESERVER=/usr/lib/wine/wineserver

# Creates the prefix when missing and starts its wine server, which stays PERSIST seconds after
# its last program (for ever without PERSIST).
#   vk_wine_prepare [PERSIST]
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
    vk_wine_link_fonts "$WINEPREFIX"
    # A persistent server keeps ctest from waiting on wine's service processes after each test.
    # One left running by an interrupted earlier run of this prefix is used as it is: a second
    # one refuses to start (status 2), which would end the calling script without a word.
    "$VK_WINESERVER" "-p${1:-}" >/dev/null 2>&1 </dev/null || true
    "$VK_WINE" wineboot >/dev/null 2>&1 </dev/null || true
}

vk_wine_stop() {
    "$VK_WINESERVER" -k >/dev/null 2>&1 || true
}

# Virtual displays and prefixes of the tests. The build folder has a main display and prefix,
# and window tests take one of several display slots, each with a display and a prefix of its
# own: one wine server per slot, so that two window tests never see each other's windows,
# mutexes or registry. ctest hands out the slots as the resource "display" (VK_DISPLAY_SLOTS
# of them). Xvfb picks its display number itself (-displayfd), so parallel runs on one machine
# never take the same one. Each slot's state lies in $VK_BUILD/displays/SLOT.*.
# A display never starts afresh (-noreset): one that does so when its last program has left drops
# the connections that came meanwhile, and a wine program that loses one ends at once with exit
# code 1 and no word (wine's message about it is among the errors WINEDEBUG hides), or finds no
# desktop. Under load that happens to the next test's programs as the last test's leave.
VK_DISPLAYS="$VK_BUILD/displays"

# The prefix of a slot: the main one for "main".
vk_slot_prefix() {
    if [ "$1" = main ]; then echo "$VK_BUILD/wineprefix"; else echo "$VK_BUILD/wineprefix-$1"; fi
}

# The X display name (":N") of a slot whose display runs.
vk_slot_display() {
    echo ":$(tr -d '\n' <"$VK_DISPLAYS/$1.display")"
}

vk_slot_alive() {
    local pid
    pid="$(cat "$VK_DISPLAYS/$1.pid" 2>/dev/null)" || return 1
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ -s "$VK_DISPLAYS/$1.display" ]
}

# Starts the display of SLOT when it does not run, then prepares its prefix with the wine server
# started inside that display. Exports DISPLAY and WINEPREFIX. PERSIST is how long the slot's
# wine server outlives its last program ("" for ever, until vk_slot_stop); when it ends, so does
# the display that was started with it.
#   vk_slot_use SLOT [PERSIST]
vk_slot_use() {
    local slot="$1" persist="${2:-}"
    mkdir -p "$VK_DISPLAYS"
    export WINEPREFIX; WINEPREFIX="$(vk_slot_prefix "$slot")"
    if ! vk_slot_alive "$slot"; then
        (
            flock 9
            vk_slot_alive "$slot" && exit 0
            rm -f "$VK_DISPLAYS/$slot.display"
            setsid Xvfb -displayfd 8 -screen 0 1024x768x24 -nolisten tcp -noreset \
                8>"$VK_DISPLAYS/$slot.display" 9>&- >/dev/null 2>&1 </dev/null &
            echo $! >"$VK_DISPLAYS/$slot.pid"
            for _ in $(seq 200); do
                [ -s "$VK_DISPLAYS/$slot.display" ] && break
                sleep 0.05
            done
            [ -s "$VK_DISPLAYS/$slot.display" ] || { vk_log "Xvfb of display slot $slot did not start"; exit 1; }
            export DISPLAY; DISPLAY="$(vk_slot_display "$slot")"
            # A slot's prefix starts as a copy of the main one: wine's own files as hard links
            # (wine replaces the files it changes rather than writing into them), the users'
            # folders as real copies, since programs write their data files in place and a shared
            # file would join the slots (a host key remembered in one slot forgotten in another).
            if [ "$slot" != main ] && [ ! -f "$WINEPREFIX/.vk-ready-2" ] && [ -f "$VK_BUILD/wineprefix/.vk-ready-2" ]; then
                rm -rf "$WINEPREFIX"
                cp -al "$VK_BUILD/wineprefix" "$WINEPREFIX"
                rm -rf "$WINEPREFIX/drive_c/users" "$WINEPREFIX/drive_c/ProgramData"
                cp -a "$VK_BUILD/wineprefix/drive_c/users" "$WINEPREFIX/drive_c/users"
                [ ! -d "$VK_BUILD/wineprefix/drive_c/ProgramData" ] ||
                    cp -a "$VK_BUILD/wineprefix/drive_c/ProgramData" "$WINEPREFIX/drive_c/ProgramData"
            fi
            vk_wine_prepare "$persist" 9>&-
            if [ -n "$persist" ]; then
                local xvfb; xvfb="$(cat "$VK_DISPLAYS/$slot.pid")"
                setsid sh -c "'$VK_WINESERVER' -w; kill $xvfb" >/dev/null 2>&1 </dev/null 9>&- &
            fi
        ) 9>"$VK_DISPLAYS/$slot.lock" || return 1
    fi
    export DISPLAY; DISPLAY="$(vk_slot_display "$slot")"
}

# The wine processes that run in PREFIX, one "PID ARGS" a line. One grep finds the processes of
# the prefix: a command per process of the machine took a minute under load.
vk_prefix_processes() {
    local prefix="$1" environ pid exe args
    while IFS= read -r environ; do
        pid="${environ#/proc/}"
        pid="${pid%/environ}"
        exe="$(readlink "/proc/$pid/exe" 2>/dev/null)" || continue
        case "${exe##*/}" in wine64 | wine64-preloader | wine | wine-preloader) ;; *) continue ;; esac
        # A process may end between the looks.
        args="$({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null)" || continue
        echo "$pid $args"
    done < <(grep -lzxF "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null)
    return 0
}

# The wine programs that run in PREFIX, one "PID ARGS" a line, apart from the wine server and
# wine's own services, which the next program of the prefix uses as they are.
vk_prefix_programs() {
    local process
    while IFS= read -r process; do
        case "$process" in
        *'\system32\services.exe'* | *'\system32\winedevice.exe'* | *'\system32\plugplay.exe'* | \
            *'\system32\explorer.exe'* | *'\system32\rpcss.exe'* | *'\system32\svchost.exe'* | \
            *'\system32\conhost.exe'* | *'\system32\wineboot.exe'* | *'\system32\winemenubuilder.exe'*)
            continue
            ;;
        esac
        echo "$process"
    done < <(vk_prefix_processes "$1")
    return 0
}

# Readies SLOT for the next test: ends what the earlier test left, and puts the pointer back.
vk_slot_clear() {
    vk_slot_end_earlier_test "$1" && vk_slot_center_pointer "$1"
}

# A display slot goes to the next test only without the programs of an earlier test: one that
# still runs (an engine that a test left, or one still ending after its kill) would hold the
# engine's mutex and channel, and its windows would be the next test's. They are ended by their
# process ids, each named on the test's output, and waited for within the tests' limit of one
# step (120 s). Then the earlier test's desktop must have closed (vk_slot_await_desktop_end).
vk_slot_end_earlier_test() {
    local slot="$1" prefix leftovers pid
    prefix="$(vk_slot_prefix "$slot")"
    leftovers="$(vk_prefix_programs "$prefix")"
    if [ -n "$leftovers" ]; then
        vk_log "display slot $slot: ending the programs an earlier test left in its prefix:"
        printf '%s\n' "$leftovers" | sed 's/^/[vaultkeep]   /' >&2
        for pid in $(printf '%s\n' "$leftovers" | cut -d' ' -f1); do
            kill -KILL "$pid" 2>/dev/null || true
        done
        if ! leftovers="$(vk_await_none vk_prefix_programs "$prefix")"; then
            vk_log "display slot $slot: these programs did not end within 120 s of their kill:"
            printf '%s\n' "$leftovers" | sed 's/^/[vaultkeep]   /' >&2
            return 1
        fi
    fi
    vk_slot_await_desktop_end "$slot"
}

# The pointer stays where the earlier test left it on a display that never starts afresh; each
# test finds it in the middle of the screen, as on a display that has just started.
vk_slot_center_pointer() {
    DISPLAY="$(vk_slot_display "$1")" python3 "$VK_ROOT/scripts/display_pointer.py" >/dev/null ||
        { vk_log "display slot $1: its display does not answer"; return 1; }
}

# Runs LISTER PREFIX every tenth of a second until it lists nothing, for at most the tests' limit
# of one step (120 s); prints its last list and fails when that did not come.
vk_await_none() {
    local lister="$1" prefix="$2" listed
    for _ in $(seq 1200); do
        listed="$("$lister" "$prefix")"
        [ -n "$listed" ] || return 0
        sleep 0.1
    done
    printf '%s\n' "$listed"
    return 1
}

# The process ids of wine's desktop process (explorer.exe) in PREFIX.
vk_prefix_desktops() {
    vk_prefix_processes "$1" | { grep -F '\system32\explorer.exe' || true; } | cut -d' ' -f1
}

# Wine closes a desktop, and ends its explorer.exe, a second after the last program on it ended;
# a test program that starts within that second can be left on the closing desktop, where neither
# it nor the programs it starts get a window. A test therefore starts once the desktop of the test
# before has closed, and makes a new one. A desktop process still there after the tests' limit of
# one step (120 s) is ended by its process id, and named.
vk_slot_await_desktop_end() {
    local slot="$1" prefix desktops pid
    prefix="$(vk_slot_prefix "$slot")"
    desktops="$(vk_await_none vk_prefix_desktops "$prefix")" && return 0
    vk_log "display slot $slot: the desktop of an earlier test did not close within 120 s; ending its process $desktops"
    for pid in $desktops; do
        kill -KILL "$pid" 2>/dev/null || true
    done
}

# Ends the wine server and the display of SLOT.
vk_slot_stop() {
    local slot="$1" pid
    WINEPREFIX="$(vk_slot_prefix "$slot")" "$VK_WINESERVER" -k >/dev/null 2>&1 || true
    pid="$(cat "$VK_DISPLAYS/$slot.pid" 2>/dev/null)" || true
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -f "$VK_DISPLAYS/$slot.pid" "$VK_DISPLAYS/$slot.display"
}
