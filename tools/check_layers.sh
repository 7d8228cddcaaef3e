#!/bin/sh
# Fails when a folder of loop_designer includes a header of a folder above it.
# From the bottom up: engine (the numbers) and runtime (the figure model) stand
# alone; render draws the runtime's model; window acts on the model with the
# engine; files uses all of these; app may use anything. Tests follow the same
# rule as the code they test.
cd "$(dirname "$0")/../loop_designer" || exit 1
status=0
check() { # folder, the folders it may include from
    folder=$1
    shift
    allowed=$(printf '%s|' "$folder" "$@")
    bad=$(grep -rnE '#include "(engine|runtime|render|window|files|app)/' "$folder" |
        grep -vE "#include \"(${allowed%|})/")
    if [ -n "$bad" ]; then
        echo "$folder/ includes from a folder above it:"
        echo "$bad"
        status=1
    fi
}
check engine
check runtime
check render runtime
check window runtime render engine
check files window runtime render engine
exit $status
