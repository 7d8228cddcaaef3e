#!/usr/bin/env bash
# Starts loop_designer. Without VORTANSHAREDHOME the repository's own shared
# directory (shared_home/) is used, so the program opens at once.
#
#   bash tools/start_loop_designer.sh [build-dir] [-- program arguments]
#
# build-dir defaults to build/default.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=build/default
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    build=$1
    shift
fi
[ "${1:-}" = "--" ] && shift
case "$build" in /*) ;; *) build="$repo/$build" ;; esac
program="$build/loop_designer/app/loop_designer"
if [ ! -x "$program" ]; then
    echo "start_loop_designer: $program is not built (cmake --build --preset default)" >&2
    exit 1
fi
if [ -z "${VORTANSHAREDHOME:-}" ]; then
    export VORTANSHAREDHOME="$repo/shared_home"
fi
exec "$program" "$@"
