#!/usr/bin/env bash
# check_dependency_paths.sh "PREFIX;PREFIX;..." PATH...
# Fails for each PATH that lies in none of the prefixes.
set -uo pipefail
IFS=';' read -r -a prefixes <<<"$1"
shift
status=0
for path in "$@"; do
    found=no
    for prefix in "${prefixes[@]}"; do
        case "$path" in "$prefix"/*) found=yes ;; esac
    done
    if [ "$found" = no ]; then
        echo "$path is not from the current dependency builds (${prefixes[*]})" >&2
        status=1
    fi
done
exit $status
