#!/usr/bin/env bash
# The game's .exe needs nothing beside it: every DLL it imports is one of Windows' own.
# Usage: tests/windows/imports.sh <objdump> <quorvel.exe>
set -euo pipefail
allowed=" kernel32.dll user32.dll gdi32.dll shell32.dll ole32.dll opengl32.dll glu32.dll msvcrt.dll advapi32.dll "
imports="$("$1" -p "$2" | awk '/DLL Name:/ {print tolower($3)}')"
[[ -n "$imports" ]] || {
    echo "FAIL: no imports read from $2" >&2
    exit 1
}
status=0
for dll in $imports; do
    if [[ "$allowed" != *" $dll "* ]]; then
        echo "FAIL: imports $dll, which is not a Windows system DLL" >&2
        status=1
    fi
done
echo "imports:" $imports
exit $status
