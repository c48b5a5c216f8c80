#!/bin/bash
# pelmira.exe under Wine at 200 % (Wine's DPI, its LogPixels value, set to 192) on a 1920 x 1080
# screen, driven by keyboard alone through a stand-alone export of the sample school: Tab and Enter
# on the export button, the file typed, Enter in the chooser, the questions' letters, Shift+Tab and
# Enter to the report, Escape twice. The main window, the chooser, the closing box and the report
# window lie wholly inside the screen, frames included; screenshots of each are left in OUT.
#
# usage: scaled.sh DIST_DIR SAMPLE_XML OUT
set -u

export X11_SCREEN=1920x1080x24
source "$(dirname "$0")/../support/x11.sh"
[ "${1:-}" = --inside ] || x11_start "$0" "$@"
shift
x11_wait_server
DIST=$(realpath "$1")
SAMPLE=$(realpath "$2")
OUT=$3
SCREEN_W=1920
SCREEN_H=1080

rm -rf "$OUT"
mkdir -p "$OUT"
OUT=$(realpath "$OUT")
export WINEPREFIX=$OUT/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8
WINE=${WINE:-wine}
C=$WINEPREFIX/drive_c
PEL=

fail() {
    echo "FAIL: $*"
    import -window root "$OUT/failure.png" 2>/dev/null
    echo "windows:"; xwininfo -root -tree 2>/dev/null | grep -v '(has no name)' | head -30
    [ -n "$PEL" ] && kill "$PEL" 2>/dev/null
    wineserver -k 2>/dev/null
    exit 1
}

# Qt on Windows shows the application's name after a window's own title.
wait_window() { # regex [tenths]
    x11_wait_window "^($1)( - Pelmira)?\$" "${2:-900}"
}

keys() { # window keys...
    local w=$1
    shift
    x11_focus "$w" || fail "window $w does not take the keyboard focus"
    xdotool key --delay 200 "$@"
}

close_with() { # window keys...
    keys "$@"
    x11_wait_gone "$1" 600 || fail "window $1 stayed open after ${*:2}"
}

# Window $2 (named $1), whose X window holds Wine's frame, lies inside the screen; a screenshot
# $OUT/$3.png shows it.
# A window is placed once shown and, under Wine, again when its frame is known: the check waits up
# to 10 s for it to settle inside.
inside_screen() { # what window name
    local x y w h tries=0
    while :; do
        read -r x y w h < <(x11_geometry "$2")
        ((x >= 0 && y >= 0 && x + w <= SCREEN_W && y + h <= SCREEN_H)) && break
        ((++tries > 50)) &&
            fail "$1 at $x,$y ${w}x$h is not inside the ${SCREEN_W}x$SCREEN_H screen"
        sleep 0.2
    done
    import -window root "$OUT/$3.png" 2>/dev/null
    echo "$3: $x $y ${w}x$h"
}

echo "Preparando el prefijo de Wine en $WINEPREFIX"
"$WINE" wineboot --init >"$OUT/wineboot.log" 2>&1
wineserver -w
# No window manager: Wine draws its windows' frames itself (see run.sh).
"$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$OUT/wineboot.log" 2>&1
# 200 %: the DPI that winecfg sets, where Wine reads it.
"$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f \
    >>"$OUT/wineboot.log" 2>&1
"$WINE" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d 192 /f >>"$OUT/wineboot.log" 2>&1
wineserver -w
mkdir -p "$C/windows/Fonts" "$C/HTEMP" "$C/datos"
cp /usr/share/wine/fonts/tahoma*.ttf "$C/windows/Fonts/" 2>/dev/null
cp -r "$DIST" "$C/Pelmira"
cp "$SAMPLE" "$C/datos/centro.xml"

"$WINE" 'C:\Pelmira\pelmira.exe' >"$OUT/pelmira.log" 2>&1 &
PEL=$!
MAIN=$(wait_window "Exportar e importar datos entre Horvex e ITACA") || fail "no main window"
inside_screen "the main window" "$MAIN" main

keys "$MAIN" Tab Return
DLG=$(wait_window "Archivo XML") || fail "Tab and Enter did not start the export"
x11_focus "$DLG" || fail "the file dialog does not take the keyboard focus"
xdotool type --delay 20 'C:\datos\centro.xml'
xdotool key Return
x11_wait_gone "$DLG" 600 || fail "the file dialog stayed open"

CHOOSER=$(wait_window "Plantillas Horarias") || fail "no chooser"
inside_screen "the chooser" "$CHOOSER" chooser
close_with "$CHOOSER" Return
Q=$(wait_window "Confirmación") || fail "no first question"
close_with "$Q" n
Q=$(wait_window "Confirmación") || fail "no second question"
close_with "$Q" s
BOX=$(wait_window "Pelmira") || fail "no closing box"
inside_screen "the closing box" "$BOX" closing-box
keys "$BOX" shift+Tab Return
REPORT=$(wait_window "Informe de la exportación") || fail "no report window"
inside_screen "the report window" "$REPORT" report
close_with "$REPORT" Escape
close_with "$BOX" Escape
x11_wait_until 300 test -s "$C/HTEMP/ASIGT.DBF" || fail "the export wrote no ASIGT.DBF"
keys "$MAIN" alt+s
x11_wait_until 600 bash -c "! kill -0 $PEL 2>/dev/null" || fail "Alt+S did not end the program"
wineserver -k 2>/dev/null
echo "PASS: at 192 DPI every window of the export fits the 1920x1080 screen"
