#!/bin/sh
# Runs the Windows test host under wine from the folder that holds the DLL,
# so that LoadLibrary finds it by name. Skips (77) when wine is missing.
host=$1
wine=$(command -v wine64 || command -v wine || ls /usr/lib/wine/wine64 2>/dev/null)
if [ -z "$wine" ]; then
    echo "wine is missing"
    exit 77
fi
cd "$(dirname "$host")" || exit 1
exec "$wine" "./$(basename "$host")"
