#!/usr/bin/env bash
# A saved design run without a display: the results as JSON, the phase-noise
# plot with its mask as colour EPS.
set -euo pipefail
examples=/usr/local/share/vortan/examples
loop_designer batch "$examples/noise_design.mat" --mask "$examples/noise_mask.dat" \
    --print noise.epsc >report.json
