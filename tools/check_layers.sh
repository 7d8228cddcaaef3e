#!/bin/sh
# Fails when a folder of loop_designer includes a header its layer may not
# see, agreeing with the link rules in loop_designer/CMakeLists.txt. From the
# bottom up: engine (the numbers, with engine/parts) and runtime (the figure
# model) stand alone; render draws the runtime's model; window acts on the
# model with the engine, and only window/view shows it, with Qt and the
# renderer; files uses all but Qt; app may use anything. Cairo is render's
# own (its public header names no cairo type), matio is files' own. Tests
# follow the same rule as the code they test, except that they may read
# pictures with cairo.
cd "$(dirname "$0")/../loop_designer" || exit 1
status=0
say() { # what is wrong, the offending lines
    if [ -n "$2" ]; then
        echo "$1"
        echo "$2"
        status=1
    fi
}
check() { # folder (-folder/sub to leave one out), the folders it may include from
    folder=$1
    shift
    skip=
    case $folder in
    */-*)
        skip=${folder#*/-}
        folder=${folder%%/-*}
        ;;
    esac
    allowed=$(printf '%s|' "$folder" "$@")
    bad=$(grep -rnE --exclude-dir="${skip:-.none}" '#include "(engine|runtime|render|window|files|app)/' "$folder" |
        grep -vE "#include \"(${allowed%|})/")
    say "$folder/ includes from a folder it may not use:" "$bad"
}
check engine
check runtime
check render runtime
check window/-view runtime engine
check window/view window runtime render engine
check files window runtime render engine

sources() { # the C++ files below the folders given
    find "$@" -name '*.cpp' -o -name '*.h' -o -name '*.hpp'
}
forbid() { # header pattern, what it is, files
    pattern=$1
    what=$2
    shift 2
    [ $# -gt 0 ] || return 0
    say "$what:" "$(grep -nE "#include <($pattern)" "$@")"
}
# shellcheck disable=SC2046
forbid 'Q[A-Za-z]|Qt[A-Za-z]*/' "Qt outside window/view" \
    $(sources engine runtime render files app | grep -v '^app/main') \
    $(sources window | grep -v '^window/view/')
# shellcheck disable=SC2046
forbid 'cairo' "cairo outside render (and tests reading pictures)" \
    $(sources engine runtime window app) $(sources files | grep -v '^files/tests/') \
    render/plot_renderer.h
# shellcheck disable=SC2046
forbid 'matio' "matio outside files" $(sources engine runtime render window app)
exit $status
