#!/bin/bash
# Runs a Windows test program under Wine, for CTest (the Windows build's cross-compiling
# emulator), in a Wine prefix of its own that is made at the first run.
#
# usage: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
set -u
prefix=$1
shift
mkdir -p "$(dirname "$prefix")"
export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No Mono or Gecko installer prompts in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The tests know they run under Wine (the platform layer has to find that out by itself).
export PELMIRA_EXPECT_WINE=1
WINE=${WINE:-wine}

# CTest runs tests side by side: one of them makes the prefix, the others wait for it.
(
    flock 9
    if [ ! -f "$prefix/.made" ]; then
        "$WINE" wineboot --init >"$prefix.log" 2>&1 || exit 1
        wineserver -w
        touch "$prefix/.made"
    fi
) 9>"$prefix.lock" || {
    echo "No se ha podido preparar el prefijo de Wine $prefix:" >&2
    cat "$prefix.log" >&2
    exit 1
}
# The server stays a few seconds after each program, so that the next test does not start it
# again.
wineserver -p5 2>/dev/null
exec "$WINE" "$@"
