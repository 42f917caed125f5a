#!/usr/bin/env bash
# The log view with the log of one backup of 100,000 files (200,000 lines), polled by its own
# timer while a second thread probes the window every 50 ms: the time until the log's last line
# shows, the longest poll, the longest wait of a probe and a poll with nothing new. Goals: shown
# within 2 s, every probe answered within 200 ms. Runs inside a virtual display of its own (wine
# started outside one cannot make the window); a view whose last line is not the log's last line,
# inside the window, ends the benchmark as failed.
#   scripts/bench/log-view.sh
set -euo pipefail
source "$(dirname "$0")/../common.sh"
source "$(dirname "$0")/bench-tools.sh"
vk_bench_in_display "$0" "$@"
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
work="$(mktemp -d)"
trap 'vk_wine_stop; rm -rf "$work"' EXIT
out="$(bench_run LogViewBench "$VK_WINE" "$VK_BUILD/bin/LogViewBench.exe" "$(win "$work/backup.log")")"
echo "$out"
lines="$(field lines_kept <<<"$out")"
shown="$(field shown_ms <<<"$out")"
last="$(sed -n 's/.* last_line=//p' <<<"$out")"
[ -n "$lines" ] && [ "$lines" -gt 0 ] || bench_fail "the log view kept no lines (lines_kept=${lines:-none})"
awk -v ms="${shown:-0}" 'BEGIN { exit !(ms > 0) }' || bench_fail "the log view showed nothing (shown_ms=${shown:-none})"
# The log's last line, as LogViewBench writes it: the view must end with it, in the window.
[[ "$last" == *"Backup Finished. (2026-12-15)"* ]] ||
    bench_fail "the log view's last line is not the log's last line \"Backup Finished. (2026-12-15)\": ${last:-none}"
[ "$(field last_line_in_window <<<"$out")" = 1 ] || bench_fail "the log's last line is not inside the view's window"
