# The steps the end-to-end window tests share: finding a window of Pelmira's, clicking into a
# window until the one it opens shows, giving the keyboard focus, failing with a screenshot and the
# list of windows, starting the host window and Pelmira inside it, and the end after the host goes
# away. Sourced after support/x11.sh; the test sets OUT and HOST (the host program) and, once
# started, PEL_PID and HOST_PID (fail stops them).

fail() {
    echo "FAIL: $*"
    import -window root "$OUT/failure.png" 2>/dev/null
    echo "windows:"; xwininfo -root -tree 2>/dev/null | grep -v '(has no name)' | head -40
    [ -n "${PEL_PID:-}" ] && kill "$PEL_PID" 2>/dev/null
    [ -n "${HOST_PID:-}" ] && kill "$HOST_PID" 2>/dev/null
    exit 1
}

# Waits up to $2 tenths of a second (60 seconds by default: a busy machine may be slow) for a
# visible window named $1; prints its id.
wait_window() {
    x11_wait_window "^$1( — Pelmira)?\$" "${2:-600}"
}

# Clicks at x,y inside window $1.
click_in() {
    xdotool mousemove --window "$1" "$2" "$3" sleep 0.2 click 1
}

# Clicks at x,y in window $1 until a window named $4 shows; prints its id. A click that comes
# before a window just shown takes input is lost. It is repeated only after 15 seconds without the
# window it opens: a window that were only slow to come would take the next click itself.
click_for() { # window x y name
    local i id
    for ((i = 0; i < 4; i++)); do
        click_in "$1" "$2" "$3"
        id=$(wait_window "$4" 150) && { echo "$id"; return 0; }
    done
    return 1
}

# Gives window $1 the keyboard focus and waits until it holds it.
focus() {
    x11_focus "$1" || fail "window $1 does not take the keyboard focus"
}

# Pelmira has ended.
ended() {
    ! kill -0 "$PEL_PID" 2>/dev/null
}

# The host goes away at once; pelmira must end within two seconds of that by the wall clock: a
# program still seen running later fails (each look takes the time before it, so a slow look
# cannot make it fail).
lose_host() { # what
    local start seen
    start=$(x11_now)
    kill "$HOST_PID"
    while true; do
        seen=$(x11_now)
        ended && break
        ((seen - start <= 2000)) ||
            fail "$1: pelmira still ran $((seen - start)) ms after its host went away"
        sleep 0.05
    done
    echo "$1: pelmira ended within $(($(x11_now) - start)) ms of its host"
    wait "$HOST_PID" 2>/dev/null
    HOST_PID=
}

# The keys $2... to window $1, once it holds the focus, KEY_DELAY milliseconds apart (120 by
# default).
keys() { # window keys...
    local w=$1
    shift
    focus "$w"
    xdotool key --delay "${KEY_DELAY:-120}" "$@"
}

# The keys $2... to window $1, which they close: waits until it is gone, so that a later search
# does not find it again.
close_with() { # window keys...
    keys "$@"
    x11_wait_gone "$1" || fail "window $1 stayed open after ${*:2}"
}

# Starts a host window; sets HOST_PID and HOST_ID.
start_host() {
    rm -f "$OUT/host.id"
    "$HOST" > "$OUT/host.id" &
    HOST_PID=$!
    x11_wait_until 600 test -s "$OUT/host.id"
    HOST_ID=$(head -1 "$OUT/host.id")
    [ -n "$HOST_ID" ] || fail "the host window gave no id"
}

# The id of pelmira's window among the host window's children.
embedded() {
    xwininfo -tree -id "0x$HOST_ID" 2>/dev/null |
        grep -E '"Exportar e importar datos entre Horvex e ITACA( — Pelmira)?"' | awk '{print $1}' |
        grep .
}

# Starts `pelmira $1` (exportar or importar) in the host; sets PEL_PID and MAIN (the embedded
# window), once it is shown.
start_embedded() {
    "$OUT/bin/pelmira" "$1" "$HOST_ID" >> "$OUT/pelmira.log" 2>&1 &
    PEL_PID=$!
    MAIN=$(x11_wait_until 600 embedded) || fail "pelmira is not a child of the host window"
    x11_wait_until 300 x11_shown "$MAIN" ||
        fail "the embedded window is not shown"
}
