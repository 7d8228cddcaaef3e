#!/usr/bin/env bash
# Starts the main program from the default build.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/default
echo "== ngspice_logscan"
"$bin/checkers/ngspice_logscan" || true
echo "== verilator_gate"
"$bin/checkers/verilator_gate" || true
