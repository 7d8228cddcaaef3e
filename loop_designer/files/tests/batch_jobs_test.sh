#!/bin/sh
# batch --jsonl --jobs N: lines good and bad run on several processes give
# the reports of one process, byte for byte, in input order, with its exit
# status; --jobs is refused out of range or without --jsonl.
# Usage: batch_jobs_test.sh LOOP_DESIGNER EXAMPLES_DIR SHARED_HOME WORK_DIR
set -u
program=$1 examples=$2 shared=$3 work=$4
command -v python3 > /dev/null || { echo "python3 not found: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work" || exit 1

python3 - "$examples/noise_design.mat" > "$work/lines.jsonl" <<'PY' || exit 1
import json, sys
design = sys.argv[1]
for i in range(41):
    if i % 13 == 5:
        print("{not json")
    elif i % 11 == 7:
        print(json.dumps({"design": design + ".missing"}))
    elif i % 9 == 4:
        print("   ")
    else:
        print(json.dumps({"design": design, "plot": ["noise", "step"][i % 2],
                          "set": {"fo_value": repr(1e5 + 997.0 * i), "kd": "1", "kv": "1e7"}}))
PY

batch() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM VORTANSHAREDHOME="$shared" \
        "$program" batch "$@"
}

batch --jsonl --jobs 1 < "$work/lines.jsonl" > "$work/one.jsonl" 2> "$work/err.txt"
expected=$?
[ "$expected" -eq 1 ] || { echo "one process exited $expected, not 1"; exit 1; }
[ "$(wc -l < "$work/one.jsonl")" -eq 38 ] || { echo "not one report per line"; exit 1; }
for jobs in 2 3 64; do
    batch --jsonl --jobs $jobs < "$work/lines.jsonl" > "$work/many.jsonl" 2>> "$work/err.txt"
    status=$?
    [ $status -eq $expected ] || { echo "--jobs $jobs exited $status"; exit 1; }
    cmp -s "$work/one.jsonl" "$work/many.jsonl" ||
        { echo "--jobs $jobs gave other reports or another order"; diff "$work/one.jsonl" "$work/many.jsonl" | head; exit 1; }
done
# The default (every core) is the same run.
batch --jsonl < "$work/lines.jsonl" > "$work/many.jsonl" 2>> "$work/err.txt"
cmp -s "$work/one.jsonl" "$work/many.jsonl" || { echo "the default jobs differ"; exit 1; }

for words in "--jsonl --jobs 0" "--jsonl --jobs x" "$examples/noise_design.mat --jobs 2"; do
    # shellcheck disable=SC2086
    batch $words < /dev/null > "$work/out.txt" 2> "$work/err.txt"
    [ $? -eq 1 ] || { echo "batch $words was not refused"; exit 1; }
    grep -q -- "--jobs" "$work/err.txt" || { echo "batch $words: no word of --jobs"; exit 1; }
done
echo "batch --jobs: reports in order"
