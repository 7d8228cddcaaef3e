#!/usr/bin/env bash
# Sets a Debian 12 machine up for the suite and then either runs the main
# program or builds and runs every test. Safe to run again: packages already
# present are not reinstalled and the build is incremental.
#
#   bash tools/setup.sh run     install, build, start the program
#   bash tools/setup.sh test    install, build, run all tests (ctest)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-test}

install_packages() {
    local wanted missing=()
    mapfile -t wanted < <(grep -v -e '^#' -e '^$' tools/debian-packages.txt)
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "setup: installing ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get update -q
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
    fi
}

# Let ccache share objects between clones of the repository (CI builds a
# fresh clone on the same machine).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
}

install_packages
case "$mode" in
run)
    build default
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        echo "setup: no display is set (DISPLAY); loop_designer needs a desktop session" >&2
    fi
    exec bash tools/start_loop_designer.sh
    ;;
test)
    build default
    ctest --preset default
    # Everything again under AddressSanitizer and UndefinedBehaviorSanitizer.
    build asan
    ctest --preset asan
    # The readers again, instrumented, under libFuzzer for a short while each.
    build fuzz
    ctest --preset fuzz
    ;;
*)
    echo "usage: bash tools/setup.sh run|test" >&2
    exit 2
    ;;
esac
