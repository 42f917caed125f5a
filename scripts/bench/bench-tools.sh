# Small helpers the benchmark scripts share. Sourced by a benchmark script.
#   win PATH               the Linux path as wine's Z: drive names it
#   field NAME             the number after "NAME=" in the benchmark program's output on stdin
#   lower A B              the smaller of two numbers
#   load                   the machine's load averages, for the figures' record
#   bench_fail MESSAGE     ends the benchmark with the message, never with a figure
#   bench_run WHAT CMD...  runs a benchmark program and prints its output; a run that fails ends
#                          the benchmark with WHAT and that output (also from inside "$( )": the
#                          assignment fails, which ends a script under set -e)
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
