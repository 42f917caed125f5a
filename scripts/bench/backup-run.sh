#!/usr/bin/env bash
# Whole backups into a local folder through the backup manager:
#  - a full backup of 10,000 files of 1-100 KB in 100 folders plus one 1 GB file, against cp -r
#    of the same tree and against a wine program that copies it with CopyFileExA (the ceiling
#    of any copy under wine);
#  - a run without changes over 100,000 files (time and peak memory), then one after 1% of them
#    changed;
#  - the 1 GB file zipped and encrypted (MB/s and the peak size of the temporary folder).
# Each backup and copy figure is the better of two runs, since other work on the machine adds
# noise. Every backup and copy is compared with its source after its run (the zipped and
# encrypted file decrypted by ZipBench and unpacked by unzip). A failed run, one that gives no
# figure, or a copy that differs from its source ends the benchmark as failed.
#   scripts/bench/backup-run.sh [WORK_FOLDER]   (default: build/bench-backup, needs ~8 GB)
set -euo pipefail
source "$(dirname "$0")/../common.sh"
source "$(dirname "$0")/bench-tools.sh"
bash "$VK_ROOT/scripts/build.sh" >/dev/null
source "$VK_ROOT/scripts/wine-env.sh"
vk_wine_prepare
work="$(realpath -m "${1:-$VK_BUILD/bench-backup}")"
trap 'vk_wine_stop; rm -rf "$work"' EXIT
rm -rf "$work"
mkdir -p "$work"

bench="$VK_BUILD/bin/BackupRunBench.exe"
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
winpath() { echo "Z:${1//\//\\}"; }
min() { [ "$1" -lt "$2" ] && echo "$1" || echo "$2"; }
field() { tr -d '\r' | sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
# The figure, or the end of the benchmark when a run gave none.
figure() { [ -n "$2" ] || bench_fail "$1 gave no figure"; echo "$2"; }

# One backup from scratch (fresh record, empty destination); prints its output line.
fresh_backup() {
    local name="$1" options="$2"; shift 2
    rm -rf "$work/$name.dest" "$work/$name.state"
    mkdir -p "$work/$name.dest"
    sync
    bench_run "the backup $name" "$VK_WINE" "$bench" backup "$(winpath "$work/$name.state")" \
        "$(winpath "$work/$name.dest")" "$options" "$@"
}

# A further backup with the record kept; prints its output line.
next_backup() {
    local name="$1" options="$2"; shift 2
    bench_run "the backup $name" "$VK_WINE" "$bench" backup "$(winpath "$work/$name.state")" \
        "$(winpath "$work/$name.dest")" "$options" "$@"
}

# The roots of the set, each compared with its copy below COPY (a destination keeps each root's
# files in a folder of the root's name).
set_copied() {
    bench_same_files "$1: the copy of the 10,000 files differs from them" "$work/set/files" "$2"
    bench_same_files "$1: the copy of the 1 GB file differs from it" "$work/set/big" "$2"
}

echo "making the sets..."
python3 - "$work" <<'EOF'
import os, random, sys
work = sys.argv[1]
rng = random.Random(15)
block = os.urandom(100 * 1024)
for folder in range(100):
    path = os.path.join(work, "set", "files", "f%03d" % folder)
    os.makedirs(path)
    for n in range(100):
        with open(os.path.join(path, "file%03d.dat" % n), "wb") as f:
            f.write(block[:rng.randint(1024, 100 * 1024)])
for folder in range(1000):
    path = os.path.join(work, "many", "m%04d" % folder)
    os.makedirs(path)
    for n in range(100):
        with open(os.path.join(path, "n%03d.txt" % n), "wb") as f:
            f.write(block[:rng.randint(100, 2000)])
EOF
mkdir -p "$work/set/big"
head -c 1073741824 /dev/urandom >"$work/set/big/big.bin"
roots=("$(winpath "$work/set/files")" "$(winpath "$work/set/big")")

# Full backup of the set against cp -r and CopyFileExA of the same two roots.
best_backup=""
for run in 1 2; do
    ms=$(fresh_backup set 0 "${roots[@]}" | field backup_ms)
    ms=$(figure "the full backup" "$ms")
    set_copied "full backup $run" "$work/set.dest"
    best_backup=$(min "${best_backup:-$ms}" "${ms%.*}")
done
best_cp=""
for run in 1 2; do
    rm -rf "$work/cp"; mkdir -p "$work/cp"; sync
    t0=$(now_ms); cp -r "$work/set/files" "$work/set/big" "$work/cp/"; ms=$(( $(now_ms) - t0 ))
    set_copied "cp -r $run" "$work/cp"
    best_cp=$(min "${best_cp:-$ms}" "$ms")
done
rm -rf "$work/cp"
best_copy=""
for run in 1 2; do
    rm -rf "$work/copy"; mkdir -p "$work/copy"; sync
    ms=$( (bench_run "the CopyFileExA copy" "$VK_WINE" "$bench" copytree "$(winpath "$work/set/files")" "$(winpath "$work/copy/files")";
           bench_run "the CopyFileExA copy" "$VK_WINE" "$bench" copytree "$(winpath "$work/set/big")" "$(winpath "$work/copy/big")") |
          field copy_ms | awk '{s += $1; n++} END {if (n == 2) printf "%d", s}')
    ms=$(figure "the CopyFileExA copy" "$ms")
    set_copied "CopyFileExA copy $run" "$work/copy"
    best_copy=$(min "${best_copy:-$ms}" "$ms")
done
rm -rf "$work/copy" "$work/set.dest"
awk -v b="$best_backup" -v c="$best_cp" -v w="$best_copy" 'BEGIN {
    printf "full backup, 10,000 files + 1 GB: backup %d ms, cp -r %d ms (ratio %.2f), CopyFileExA %d ms (ratio %.2f, goal <= 1.5)\n",
        b, c, b / (c > 0 ? c : 1), w, b / (w > 0 ? w : 1) }'

# 100,000 files: a first full run, then runs without and with changes.
many_copied() { bench_same_files "$1: the backup of the 100,000 files differs from them" "$work/many" "$work/many.dest"; }
fresh_backup many 0 "$(winpath "$work/many")" >/dev/null
many_copied "the first backup"
line=$(next_backup many 0 "$(winpath "$work/many")")
many_copied "the backup without changes"
echo "no change, 100,000 files: $(echo "$line" | field backup_ms) ms, peak memory $(echo "$line" | field peak_memory_mb) MB (goals: < 30000 ms, < 200 MB)"
line=$(next_backup many 0 "$(winpath "$work/many")")
many_copied "the second backup without changes"
echo "no change again: $(echo "$line" | field backup_ms) ms, peak memory $(echo "$line" | field peak_memory_mb) MB"
python3 - "$work" <<'EOF'
import os, sys
for folder in range(0, 1000, 10):
    path = os.path.join(sys.argv[1], "many", "m%04d" % folder)
    for n in range(10):
        with open(os.path.join(path, "n%03d.txt" % n), "ab") as f:
            f.write(b"changed")
EOF
line=$(next_backup many 0 "$(winpath "$work/many")")
many_copied "the backup after 1% changed"
echo "1% (1,000 files) changed: $(echo "$line" | field backup_ms) ms, peak memory $(echo "$line" | field peak_memory_mb) MB"
rm -rf "$work/many.dest"

# The 1 GB file zipped and encrypted.
line=$(fresh_backup big 5 "$(winpath "$work/set/big")")
# Decrypted with the password BackupRunBench gives the set, then unpacked.
bench_run "decrypting the zipped and encrypted backup" "$VK_WINE" "$VK_BUILD/bin/ZipBench.exe" decrypt \
    "$(winpath "$work/big.dest/big/big.bin.zip.enc")" "$(winpath "$work/big.zip")" bench-password >/dev/null
unzip -p "$work/big.zip" | cmp -s - "$work/set/big/big.bin" ||
    bench_fail "the zipped and encrypted backup does not unpack to the 1 GB file"
rm -f "$work/big.zip"
awk -v ms="$(echo "$line" | field backup_ms)" -v t="$(echo "$line" | field peak_temp_mb)" 'BEGIN {
    printf "1 GB file, zip + encryption: %d ms, %.1f MB/s, peak temporary space %.0f MB\n", ms, 1024 / (ms / 1000), t }'
