# shellcheck shell=bash
# Shell helpers shared by the tests that drive windows under a virtual X server. Sourced, not run.
#
#   x11_start SCRIPT ARGS    starts a virtual X server of its own (1024x768x24, or the screen
#                            X11_SCREEN names), waits until it takes clients, runs the script
#                            again with "--inside" before its arguments and DISPLAY set to
#                            that server, stops the server when the script
#                            ends and exits with the script's status. When no server can be had
#                            it says why and exits at once with status 1.
#   x11_wait_server          inside: exits at once, saying why, unless the server takes clients
#   x11_wait_window RE [T]   waits up to T tenths of a second (100 by default) for a visible
#                            window whose name matches the extended regular expression RE;
#                            prints the id of the newest one
#   x11_wait_until T CMD...  runs CMD until it succeeds, up to T tenths of a second; its status
#                            is CMD's last one
#   x11_shown ID             window ID is viewable (mapped, and its parents too)
#   x11_wait_gone ID [T]     waits up to T tenths of a second (300 by default) until window ID
#                            is no longer visible
#   x11_focus ID [T]         gives window ID the keyboard focus and waits up to T tenths of a
#                            second (300 by default) until it holds it (a window that has just
#                            appeared may not take it yet)
#   x11_geometry ID          prints the left, top, width and height of window ID on the screen
#
# Use:
#   source "$(dirname "$0")/../support/x11.sh"
#   [ "${1:-}" = --inside ] || x11_start "$0" "$@"
#   shift
#   x11_wait_server
#
# The server is Xvfb started with -displayfd: it takes the first display number that no other
# server holds (its lock file decides, so two tests starting in the same instant cannot share one)
# and writes that number once it accepts connections. Nothing guesses a number.

x11_fail() {
    echo "FAIL: no X server: $*"
    exit 1
}

# Milliseconds since the epoch.
x11_now() {
    echo $(($(date +%s%N) / 1000000))
}

x11_start() { # script args...
    local dir display='' status
    command -v Xvfb >/dev/null || x11_fail "Xvfb is not installed (package xvfb)"
    command -v xdpyinfo >/dev/null || x11_fail "xdpyinfo is not installed (package x11-utils)"
    dir=$(mktemp -d "${TMPDIR:-/tmp}/pelmira-x11.XXXXXX") || x11_fail "no temporary folder"
    X11_DIR=$dir
    X11_PID=
    X11_CHILD=
    trap x11_stop EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    mkfifo "$dir/display" || x11_fail "no pipe in $dir"
    # Xvfb writes the display number into the pipe and closes it; if it dies first, the pipe
    # closes empty and the read below ends at once.
    Xvfb -displayfd 3 -screen 0 "${X11_SCREEN:-1024x768x24}" -nolisten tcp -noreset \
        3>"$dir/display" >"$dir/xvfb.log" 2>&1 </dev/null &
    X11_PID=$!
    read -r -t 60 display <"$dir/display"
    status=$?
    ((status > 128)) &&
        x11_fail "Xvfb gave no display number within 60 seconds: $(tail -5 "$dir/xvfb.log")"
    [ -n "$display" ] || x11_fail "Xvfb ended at its start: $(tail -5 "$dir/xvfb.log")"
    export DISPLAY=:$display
    # The number is written once the server listens; a client's first connection is the proof.
    local deadline=$(($(x11_now) + 30000))
    until xdpyinfo >/dev/null 2>&1; do
        kill -0 "$X11_PID" 2>/dev/null || x11_fail "Xvfb on $DISPLAY ended: $(tail -5 "$dir/xvfb.log")"
        (($(x11_now) < deadline)) || x11_fail "Xvfb on $DISPLAY took no client within 30 seconds"
        sleep 0.1
    done
    # Run in the background so that a signal to this shell is handled at once: the trap stops
    # the script and the server.
    "$1" --inside "${@:2}" &
    X11_CHILD=$!
    wait "$X11_CHILD"
    status=$?
    X11_CHILD=
    exit "$status"
}

# Stops the script (if it still runs) and the server, and removes the server's folder.
x11_stop() {
    local i
    [ -n "${X11_CHILD:-}" ] && kill "$X11_CHILD" 2>/dev/null
    if [ -n "${X11_PID:-}" ]; then
        kill "$X11_PID" 2>/dev/null
        # It removes its lock file and socket on the way out; wait for that, then insist.
        for ((i = 0; i < 100; i++)); do
            kill -0 "$X11_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$X11_PID" 2>/dev/null
        wait "$X11_PID" 2>/dev/null
    fi
    [ -n "${X11_DIR:-}" ] && rm -rf "$X11_DIR"
    return 0
}

x11_wait_server() {
    [ -n "${DISPLAY:-}" ] || x11_fail "DISPLAY is not set"
    xdpyinfo >/dev/null 2>&1 || x11_fail "the server on $DISPLAY takes no client"
}

x11_wait_until() { # tenths command...
    local deadline=$(($(x11_now) + $1 * 100)) status=1
    shift
    while true; do
        "$@"
        status=$?
        ((status == 0 || $(x11_now) >= deadline)) && return "$status"
        sleep 0.1
    done
}

# The newest visible window whose name matches $1; fails when there is none.
x11_find_window() {
    local id
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
    [ -n "$id" ] && echo "$id"
}

x11_wait_window() { # regex [tenths]
    x11_wait_until "${2:-100}" x11_find_window "$1"
}

# Window $1 is viewable (mapped, and its parents too).
x11_shown() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

x11_hidden() {
    ! x11_shown "$1"
}

x11_wait_gone() { # id [tenths]
    x11_wait_until "${2:-300}" x11_hidden "$1"
}

# Window $1 holds the keyboard focus; if it does not, asks for it.
x11_focused() {
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(($1))" ] && return 0
    xdotool windowfocus "$1" 2>/dev/null
    return 1
}

x11_focus() { # id [tenths]
    x11_wait_until "${2:-300}" x11_focused "$1"
}

x11_geometry() { # id
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                            /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
