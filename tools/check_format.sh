#!/bin/sh
# Fails when a tracked C or C++ source differs from what clang-format makes of
# it; skips (77) outside a git checkout or without clang-format.
cd "$(dirname "$0")/.." || exit 1
command -v clang-format >/dev/null || { echo "clang-format is missing"; exit 77; }
files=$(git ls-files '*.c' '*.cpp' '*.h' '*.hpp' 2>/dev/null) || { echo "not a git checkout"; exit 77; }
[ -n "$files" ] || { echo "no sources found"; exit 77; }
# shellcheck disable=SC2086
exec clang-format --dry-run -Werror $files
