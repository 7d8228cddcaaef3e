#!/bin/sh
# The built program's batch run, without a display: the shipped example
# design and mask give the JSON report and an EPS file; a missing design
# ends with status 1 and a message on standard error only; --set and --jsonl
# run through the program as scripts run them.
# Usage: batch_cli_test.sh LOOP_DESIGNER EXAMPLES_DIR SHARED_HOME WORK_DIR
set -u
program=$1 examples=$2 shared=$3 work=$4
command -v python3 > /dev/null || { echo "python3 not found: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work" || exit 1

run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM VORTANSHAREDHOME="$shared" \
        "$program" batch "$@" > "$work/out.json" 2> "$work/err.txt"
}

run "$examples/noise_design.mat" --mask "$examples/noise_mask.dat" --print "$work/plot.eps"
status=$?
[ $status -eq 0 ] || { echo "batch exited $status"; cat "$work/err.txt"; exit 1; }
python3 - "$work/out.json" "$work/plot.eps" <<'PY' || exit 1
import json, sys
report = json.load(open(sys.argv[1]), object_pairs_hook=lambda pairs: pairs)
keys = [k for k, _ in report]
expected = ["k_value", "fp_value", "fz_value", "qp_value", "jitter_value", "K", "fp", "fz",
            "Qp", "cases", "jitter_min", "jitter_max", "lock_time_s", "lock_time_min",
            "lock_time_max", "phase_margin_min", "phase_margin_max", "jitter_band_fs",
            "jitter_band_min", "jitter_band_max", "parts_error", "dialogs"]
assert keys == expected, keys
r = dict(report)
assert r["k_value"] == "4.442e+06" and r["fp_value"] == "1.414e+06", r
assert r["jitter_value"] == "2.297 ps", r["jitter_value"]
assert r["cases"] == 1 and r["dialogs"] == [], r
assert abs(r["jitter_min"] - 2297.33) < 0.01 and r["jitter_min"] == r["jitter_max"], r
eps = open(sys.argv[2], "rb").read()
assert eps.startswith(b"%!PS-Adobe-3.0 EPSF-3.0") and b"%%BoundingBox: 0 0 540 405" in eps
PY

run "$work/missing.mat"
status=$?
[ $status -eq 1 ] || { echo "a missing design exited $status"; exit 1; }
[ -s "$work/err.txt" ] && [ ! -s "$work/out.json" ] || { echo "wrong output for a missing design"; exit 1; }
# Entry fields and parts inputs set from the command line: the parts come
# with the report, and a text an input refuses ends the run with status 1.
run "$examples/noise_design.mat" --set fo_value=2e6 --set kd=0.5 --set kv=30e6
status=$?
[ $status -eq 0 ] || { echo "batch --set exited $status"; cat "$work/err.txt"; exit 1; }
python3 - "$work/out.json" <<'PY' || exit 1
import json, sys
r = json.load(open(sys.argv[1]))
assert r["k_value"] != "4.442e+06" and r["parts_error"] is None, r
assert set(r["parts"]) == set(r["parts_rounded"]) == set(r["sensitivities"]) and r["parts"], r
assert r["phase_margin"] == r["crossings"][-1][1] and r["lock_time_s"] > 0, r
PY
run "$examples/noise_design.mat" --set kv=-1
[ $? -eq 1 ] && grep -q 'kv: "-1" is not a positive number' "$work/err.txt" ||
    { echo "a refused --set did not end with status 1 and its reason"; exit 1; }

# One report a line from one process, in order, a bad line among them.
printf '%s\n' "{\"design\": \"$examples/noise_design.mat\", \"plot\": \"noise\"}" 'not json' \
    "{\"design\": \"$examples/noise_design.mat\", \"set\": {\"fo_value\": \"2e6\"}}" |
    env -u DISPLAY VORTANSHAREDHOME="$shared" "$program" batch --jsonl > "$work/out.jsonl" 2> "$work/err.txt"
[ $? -eq 1 ] || { echo "batch --jsonl with a bad line did not exit 1"; exit 1; }
python3 - "$work/out.jsonl" <<'PY' || exit 1
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
assert [l["status"] for l in lines] == [0, 1, 0], lines
assert lines[0]["jitter_value"] == "2.297 ps" and "not JSON" in lines[1]["error"], lines
assert lines[2]["k_value"] != lines[0]["k_value"], lines
PY
# The libraries a run maps: a run that draws no picture and writes no
# design maps neither the renderer's nor matio's; one that prints maps the
# renderer's, and still not matio's.
loaded() { # what the dynamic linker loads for a run, one name a line
    env -u DISPLAY LD_DEBUG=files VORTANSHAREDHOME="$shared" "$program" batch "$@" 2>&1 \
        > /dev/null | sed -n 's/.*file=\([^ ]*\).*/\1/p' | sort -u
}
plain=$(loaded "$examples/noise_design.mat" --plot noise)
printed=$(loaded "$examples/noise_design.mat" --plot noise --print "$work/lazy.eps")
for lib in libcairo libfontconfig libmatio libhdf5 libcurl libQt; do
    ! echo "$plain" | grep -q "$lib" || { echo "a run without a picture loaded $lib"; exit 1; }
done
echo "$printed" | grep -q libcairo || { echo "a printing run did not load the renderer"; exit 1; }
! echo "$printed" | grep -q libmatio || { echo "a printing run loaded matio"; exit 1; }
head -c 23 "$work/lazy.eps" | grep -q '%!PS-Adobe-3.0 EPSF' || { echo "no EPS from a lazy load"; exit 1; }
echo "batch runs without a display"
