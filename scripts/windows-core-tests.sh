#!/usr/bin/env bash
# Builds the Qt-free core, the sensor's slave logic and their suites for 64-bit Windows with
# MinGW-w64, and runs the suites under wine. Exits with ctest's status.
#
# GoogleTest is built for MinGW once, into build/windows-gtest, and reused after that; the project
# builds into build/windows with the windows-core presets; wine keeps its prefix in
# build/windows/wineprefix, its COM ports mapped to nothing (scripts/wine-prefix.sh). No display is
# needed. As root, installs the Debian packages it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
wineserver=
finish() {
    if [[ -n $wineserver ]]; then
        "$wineserver" -k 2>/dev/null || true
    fi
    echo "windows-core-tests: $((SECONDS - started)) s"
}
trap finish EXIT

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine64 googletest)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} > 0)); then
    if ((EUID != 0)); then
        echo "windows-core-tests: missing Debian packages: ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

scripts/windows-gtest.sh

# wine runs console programs here; without a display it must not try to open windows, offer to
# install Mono or Gecko into a new prefix, nor add menu entries for it.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX=$PWD/build/windows/wineprefix

cmake --preset windows-core

wine=$(sed -n 's/^KV7000_WINE:FILEPATH=//p' build/windows/CMakeCache.txt)
if [[ -z $wine || ! -x $wine ]]; then
    echo "windows-core-tests: wine was not found (Debian package wine64)" >&2
    exit 1
fi
wineserver=$(dirname "$wine")/wineserver
# The prefix is made once, with every COM port mapped away from the system's serial devices.
if [[ ! -f $WINEPREFIX/ports.reg ]]; then
    echo "-- Creating the wine prefix $WINEPREFIX"
    WINE=$wine WINESERVER=$wineserver
    source scripts/wine-prefix.sh
    prefix=$WINEPREFIX
    unset WINEPREFIX
    kv7000_wine_prefix "$prefix"
else
    # One wineserver for the whole run, ended on exit: left to itself it quits a moment after its
    # last program, and a test starting just then loses its connection and fails. It and wine's
    # services, which the first program starts and which live as long as it does, get no output
    # of the run to hold open: a reader of that output would wait for them.
    if ! "$wineserver" -p </dev/null >/dev/null 2>&1; then
        # The prefix's server is still up: one an interrupted run left.
        "$wineserver" -k 2>/dev/null || true
        "$wineserver" -w
        "$wineserver" -p </dev/null >/dev/null 2>&1
    fi
    "$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1
fi

cmake --build --preset windows-core
status=0
ctest --preset windows-core || status=$?
exit "$status"
