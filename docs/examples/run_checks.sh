#!/usr/bin/env bash
# The end of a run script, after `ngspice -b -o simrun.log run.cir` and
# `verilator --cc counter.v` have run: stop at the first failed run.
set -euo pipefail
report=$(ngspice_logscan simrun.log)
if [ -n "$report" ]; then # a clean log gives no output at all
    echo "$report"
    exit 1
fi
verilator_gate obj_dir/Vcounter.mk counter work # status 1 without the makefile
echo "both runs passed"
