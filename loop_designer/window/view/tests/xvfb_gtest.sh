#!/bin/sh
# Runs a Qt test program in a private X server on the xcb platform:
#   xvfb_gtest.sh <test program> [its arguments...]
command -v xvfb-run >/dev/null || { echo "skipped: xvfb-run is missing"; exit 77; }
VORTAN_QT_TEST_PLATFORM=xcb exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$@"
