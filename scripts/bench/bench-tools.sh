# Small helpers the benchmark scripts share. Sourced by a benchmark script.
#   win PATH           the Linux path as wine's Z: drive names it
#   field NAME         the number after "NAME=" in the benchmark program's output on stdin
#   lower A B          the smaller of two numbers
#   load               the machine's load averages, for the figures' record
win() { echo "Z:$1" | tr / '\\'; }
field() { tr -d '\r' | sed -n "s/.*[ =]$1=\([0-9.-]*\).*/\1/p; s/^$1=\([0-9.-]*\).*/\1/p" | head -1; }
lower() { printf '%s\n%s\n' "$1" "$2" | sort -g | head -1; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
