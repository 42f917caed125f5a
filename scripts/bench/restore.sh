#!/usr/bin/env bash
# Restores from a local-folder destination into another folder, each the best of two runs,
# against `cp -r` and a wine CopyFileExA copy of the same tree in the same run:
#   - 10,000 small files (1-8 KB in 50 folders), stored as they are (no options);
#   - the same files zipped per folder and encrypted (0x06);
#   - one file of 1 GB (half random, half text) zipped and encrypted (0x05);
# and one refresh of a set of 100,000 files that are all backed up (goal: under 30 s). Every
# restore and copy is compared with the original before the next run; a failed run or a tree
# that differs from the original ends the benchmark as failed. With VK_BENCH_OTHER_BUILD set to
# another build folder (an older version's, with its RestoreBench.exe built), that build restores
# the same stored copies too, its runs alternating with this build's so that load on the machine
# hits both alike, each the best of VK_BENCH_RUNS runs (2 unless set), on a line of its own.
#   scripts/bench/restore.sh [MEGABYTES] [REFRESH_FILES]      (defaults 1000 and 100000)
set -euo pipefail
source "$(dirname "$0")/../common.sh"
source "$(dirname "$0")/bench-data.sh"
source "$(dirname "$0")/bench-tools.sh"
bash "$VK_ROOT/scripts/build.sh" >/dev/null
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
trap 'vk_wine_stop; rm -rf "$work"' EXIT

megabytes="${1:-1000}"
refresh_files="${2:-100000}"
work="$(mktemp -d)"
password="bench-password"
builds=("$VK_BUILD")
if [ -n "${VK_BENCH_OTHER_BUILD:-}" ]; then
    builds+=("$(realpath "$VK_BENCH_OTHER_BUILD")")
    [ -f "${builds[1]}/bin/RestoreBench.exe" ] || bench_fail "no RestoreBench.exe in ${builds[1]}/bin"
fi
runs="${VK_BENCH_RUNS:-2}"
bench_build="$VK_BUILD"
bench() { bench_run "RestoreBench $1" "$VK_WINE" "$bench_build/bin/RestoreBench.exe" "$@"; }
# The seconds of a bench run's output; none ends the benchmark.
seconds() {
    local value
    value="$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')"
    [ -n "$value" ] || bench_fail "a RestoreBench run gave no time"
    echo "$value"
}
lower() { sort -g | head -1; }
# The best of two runs of a shell command, in seconds; the target folder is emptied before each
# run and compared with the original TREE by diff -r after it.
timed() {
    local target="$1" tree="$2"; shift 2
    python3 -c 'import shutil, subprocess, sys, time
best = None
for run in range(2):
    shutil.rmtree(sys.argv[1], ignore_errors=True)
    start = time.monotonic()
    subprocess.run(sys.argv[3:], check=True, stdout=subprocess.DEVNULL)
    took = time.monotonic() - start
    best = took if best is None else min(best, took)
    if subprocess.run(["diff", "-r", sys.argv[2], sys.argv[1]], stdout=subprocess.DEVNULL).returncode:
        sys.exit("%s differs from the original %s" % (sys.argv[1], sys.argv[2]))
print("%.3f" % best)' "$target" "$tree" "$@" || bench_fail "$*"
}
# The best of two runs of a bench command that prints its own seconds; TARGET is emptied before
# each run and compared with the original TREE by diff -r after it (TARGET/COPY holds the copy).
best_of_two() {
    local target="$1" copy="$2" tree="$3"; shift 3
    local first second
    rm -rf "$target"; first="$(bench "$@")"; first="$(seconds <<<"$first")"; same_tree "$tree" "$target/$copy"
    rm -rf "$target"; second="$(bench "$@")"; second="$(seconds <<<"$second")"; same_tree "$tree" "$target/$copy"
    printf '%s\n%s\n' "$first" "$second" | lower
}
same_tree() { diff -r "$1" "$2" >/dev/null || bench_fail "$2 differs from the original $1"; }

mkdir -p "$work/many/Docs" "$work/big/Big"
vk_bench_text_files "$work/many/Docs" 16
vk_bench_big_file "$work/big/Big/big.bin" "$megabytes"

# The seconds of one restore by the build in ${builds[B]} into TARGET, compared with TREE after it.
restore_once() {
    local b="$1" name="$2" tree="$3" target="$4" out
    rm -rf "$target"
    bench_build="${builds[$b]}"
    out="$(bench restore "$(win "$work/$name.vkd")" "$(win "$target")" "$password")"
    bench_build="$VK_BUILD"
    seconds <<<"$out"
    same_tree "$tree" "$target/$(basename "$tree")"
}

report() {
    local name="$1" tree="$2" options="$3"
    bench store "$(win "$tree")" "$(win "$work/dest-$name")" "$options" "$password" "$(win "$work/$name.vkd")" >/dev/null
    local cp_s wine_s b run took
    local -a ours=()
    for ((run = 0; run < runs; run++)); do
        for b in "${!builds[@]}"; do
            took="$(restore_once "$b" "$name" "$tree" "$work/out-$name")"
            ours[$b]="$(printf '%s\n%s\n' "${ours[$b]:-$took}" "$took" | lower)"
        done
    done
    cp_s="$(timed "$work/cp-$name" "$tree" cp -r "$tree" "$work/cp-$name")"
    wine_s="$(best_of_two "$work/wine-$name" . "$tree" copy "$(win "$tree")" "$(win "$work/wine-$name")")"
    for b in "${!builds[@]}"; do
        awk -v n="$name" -v o="${ours[$b]}" -v c="$cp_s" -v w="$wine_s" -v load="$(load)" \
            -v which="$([ "${#builds[@]}" = 1 ] || echo " (${builds[$b]})")" 'BEGIN {
            printf "restore %-22s %7.2f s   cp -r %6.2f s (x%.2f)   wine CopyFileExA %6.2f s (x%.2f, goal <= 1.50 for plain files)   load %s%s\n", n, o, c, o / c, w, o / w, load, which
        }'
    done
    rm -rf "$work/dest-$name" "$work/out-$name" "$work/cp-$name" "$work/wine-$name"
}
report "10000-files-plain" "$work/many/Docs" 0
report "10000-files-zip-enc" "$work/many/Docs" 6
report "1GB-zip-enc" "$work/big/Big" 5

rm -rf "$work/many" "$work/big"
mkdir -p "$work/refresh/Set"
vk_bench_tiny_files "$work/refresh/Set" "$refresh_files"
refresh="$(bench refresh "$(win "$work/refresh/Set")")"
seconds <<<"$refresh" >/dev/null
[ "$(field identical <<<"$refresh")" = "$(field files <<<"$refresh")" ] ||
    bench_fail "the refresh found files changed in a set that is all backed up: $refresh"
awk '{ print } /seconds=/ { split($2, s, "="); printf "refresh of %s: %.2f s (goal < 30 s)\n", $3, s[2] }' <<<"$refresh"
