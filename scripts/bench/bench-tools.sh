# Small helpers the benchmark scripts share. Sourced by a benchmark script.
#   win PATH               the Linux path as wine's Z: drive names it
#   field NAME             the number after "NAME=" in the benchmark program's output on stdin
#   lower A B              the smaller of two numbers
#   load                   the machine's load averages, for the figures' record
#   bench_fail MESSAGE     ends the benchmark with the message, never with a figure
#   bench_run WHAT CMD...  runs a benchmark program and prints its output; a run that fails ends
#                          the benchmark with WHAT and that output (also from inside "$( )": the
#                          assignment fails, which ends a script under set -e)
#   bench_same_files WHAT SOURCE COPY
#                          ends the benchmark with WHAT unless every file below SOURCE (or the
#                          file SOURCE) has an equal copy below COPY at its path from SOURCE's
#                          own name on (COPY may keep it deeper, as a backup keeps a drive's path)
# A failure inside "$( )" ends that subshell too, so that it reaches the script.
shopt -s inherit_errexit
win() { echo "Z:$1" | tr / '\\'; }
field() { tr -d '\r' | sed -n "s/.*[ =]$1=\([0-9.-]*\).*/\1/p; s/^$1=\([0-9.-]*\).*/\1/p" | head -1; }
lower() { printf '%s\n%s\n' "$1" "$2" | sort -g | head -1; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
bench_fail() {
    printf '[vaultkeep] benchmark failed: %s\n' "$*" >&2
    exit 1
}
bench_run() {
    local what="$1" out
    shift
    out="$("$@" </dev/null | tr -d '\r')" || bench_fail "$what${out:+: $out}"
    printf '%s\n' "$out"
}
bench_same_files() {
    local what="$1" out
    out="$(python3 - "$2" "$3" <<'PY' 2>&1
import filecmp, os, sys
source, copy = (os.path.abspath(path) for path in sys.argv[1:3])
base = os.path.dirname(source)
wanted = [[os.path.basename(source)]] if os.path.isfile(source) else []
for folder, _, names in os.walk(source):
    wanted += [os.path.relpath(os.path.join(folder, name), base).split(os.sep) for name in names]
depths = {len(parts) for parts in wanted}
copies = {}
for folder, _, names in os.walk(copy):
    for name in names:
        path = os.path.join(folder, name)
        parts = os.path.relpath(path, copy).split(os.sep)
        for depth in depths:
            if depth <= len(parts):
                copies.setdefault(tuple(parts[-depth:]), []).append(path)
wrong = []
for parts in wanted:
    original = os.path.join(base, *parts)
    found = copies.get(tuple(parts), [])
    if not found:
        wrong.append("missing: " + "/".join(parts))
    elif not any(filecmp.cmp(original, path, shallow=False) for path in found):
        wrong.append("differs: " + "/".join(parts))
if not wanted:
    wrong.append("no file below " + source)
if wrong:
    sys.exit("%d of %d files: %s" % (len(wrong), len(wanted), "; ".join(wrong[:5])))
PY
)" || bench_fail "$what: $out"
}
