#!/usr/bin/env bash
set -euo pipefail
cc -o list_signals list_signals.c $(pkg-config --cflags --libs binwave_lib)
./list_signals run.tr0
