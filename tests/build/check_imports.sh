#!/usr/bin/env bash
# Fails when a built program or library imports a DLL that Windows does not ship.
# Wine has its own copies of some (zlib1.dll, for one), which would hide a missing static link.
set -euo pipefail
bin="$1"
system='^(kernel32|user32|gdi32|advapi32|shell32|shlwapi|ole32|oleaut32|comctl32|comdlg32|ws2_32|wsock32|crypt32|bcrypt|mpr|msvcrt|version|uxtheme|msimg32|winmm|rpcrt4|secur32|iphlpapi|userenv|netapi32|api-ms-win-[a-z0-9-]+)\.dll$'
count=0; bad=0
while IFS= read -r -d '' file; do
    count=$((count + 1))
    while read -r dll; do
        lower="${dll,,}"
        [[ "$lower" =~ $system ]] && continue
        # Our own libraries may be imported by programs beside them.
        [ -f "$bin/$dll" ] && continue
        echo "$(basename "$file") imports $dll"; bad=1
    done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done < <(find "$bin" -maxdepth 1 -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
echo "checked $count programs and libraries"
[ "$count" -gt 0 ] && [ "$bad" -eq 0 ]
