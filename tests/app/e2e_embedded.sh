#!/bin/bash
# End to end under a virtual X server: a host window gives its id, `pelmira exportar <id>` must
# come up as its child, is driven through a complete export of the sample school with real
# keyboard and mouse events, closes itself and leaves Transformado=1 in the Horvex.ini beside
# the program. On the way: every dialog is transient for the host's window and centred on it, the
# keyboard comes back to the embedded window after a dialog, the covered controls take neither
# the focus nor Alt+S, the help window opened by F1 in the chooser takes input beside it, and the
# log holds no Qt warning. Then the host window goes away: under an idle embedded window, and
# during a run (file dialog, chooser, first question), which must be abandoned where it stands:
# every dialog closed, no later table written, Transformado=0, the program gone within two
# seconds. Last, a stand-alone import of the same school over an empty solution table.
#
# Window titles may carry Qt's " — Pelmira" after them (the application's display name).
#
# usage: e2e_embedded.sh PELMIRA HOST_WINDOW SCHOOL_XML EMPTY_SOLUC_DBF OUTPUT_FOLDER
set -u

source "$(dirname "$0")/../support/x11.sh"
source "$(dirname "$0")/window_steps.sh"
[ "${1:-}" = --inside ] || x11_start "$0" "$@"
shift
x11_wait_server
PELMIRA=$1
HOST=$2
SCHOOL=$3
SOLUC=$4
OUT=$5

# Answers box $1 with its default button (Return) and waits until it is gone, so that a later
# search does not find it again.
answer() {
    focus "$1"
    xdotool key Return
    x11_wait_gone "$1" || fail "box $1 stayed open after Return"
}

# A window id as a decimal number (xwininfo and xprop write hexadecimal, xdotool decimal).
decimal() {
    printf '%d' "$1"
}

# Window $1 must be transient for the host's window and centred on it (within 2 pixels), kept
# wholly on the 1024x768 screen. A window that has just appeared may still be placed: up to 10
# seconds for that.
check_owned() {
    local id=$1 what=$2
    x11_wait_until 100 owned "$id" > "$OUT/owned.txt" || fail "$what: $(cat "$OUT/owned.txt")"
    echo "$what: transient for the host and centred on it"
}

# Window $1 is transient for the host's window and centred on it; prints why not.
owned() {
    local id=$1 transient
    transient=$(xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$transient" ] || { echo "no WM_TRANSIENT_FOR"; return 1; }
    [ "$(decimal "$transient")" = "$(decimal "0x$HOST_ID")" ] ||
        { echo "transient for $transient, not for the host 0x$HOST_ID"; return 1; }
    read -r dx dy dw dh < <(x11_geometry "$id")
    read -r hx hy hw hh < <(x11_geometry "0x$HOST_ID")
    local ex=$((hx + (hw - dw) / 2)) ey=$((hy + (hh - dh) / 2))
    ex=$((ex + dw > 1024 ? 1024 - dw : ex)); ex=$((ex < 0 ? 0 : ex))
    ey=$((ey + dh > 768 ? 768 - dh : ey)); ey=$((ey < 0 ? 0 : ey))
    local cx=$((dx - ex)) cy=$((dy - ey))
    ((cx >= -2 && cx <= 2 && cy >= -2 && cy <= 2)) ||
        { echo "not centred on the host (off by $cx,$cy)"; return 1; }
}

# The host goes away: pelmira ends within two seconds (lose_host), leaving Transformado=0.
lose_host_idle() { # what
    lose_host "$1"
    grep -q '^Transformado=0' "$OUT/bin/Horvex.ini" ||
        fail "$1: Horvex.ini: $(cat "$OUT/bin/Horvex.ini" 2>/dev/null)"
}

# Caption check on a screenshot: the place x,y,w,h of window $2 in screenshot $1, read by OCR
# (psm $3: 7 one line, 6 a block), must hold the whole caption $4 (compared on letters and
# digits only, without regard to case or accents), so that a clipped caption fails. Prints what
# was read when it does not.
caption() {
    local png=$1 win=$2 psm=$3 text=$4 x=$5 y=$6 w=$7 h=$8 wx wy read
    read -r wx wy _ < <(x11_geometry "$win")
    # Three readings at different scales and contrasts: OCR misreads a letter now and then.
    read=""
    for setting in "200 70" "300 100" "200 100"; do
        set -- $setting
        convert "$png" -crop "${w}x${h}+$((wx + x))+$((wy + y))" +repage -resize "$1%" \
            -colorspace Gray -level "0%,$2%" "$OUT/caption.png"
        read+=" | $(tesseract "$OUT/caption.png" - -l spa --psm "$psm" 2>/dev/null | tr '\n' ' ')"
    done
    python3 - "$text" "$read" <<'PY' && return 0
import sys, unicodedata
def norm(s):
    s = unicodedata.normalize("NFKD", s)
    return "".join(c for c in s.lower() if c.isalnum())
sys.exit(0 if any(norm(sys.argv[1]) in norm(r) for r in sys.argv[2].split(" | ")) else 1)
PY
    echo "caption \"$text\" not whole on the screen: read \"$read\""
    return 1
}

# Every caption of window $1 whole: the lines on standard input give each one's psm, caption,
# x, y, w and h, separated by "|". A window that has just appeared may not be drawn yet: a new
# screenshot ($OUT/$2.png) until all are read, for up to 60 seconds.
captions() {
    local win=$1 png=$OUT/$2.png table deadline why psm text x y w h
    table=$(cat)
    deadline=$(($(x11_now) + 60000))
    while true; do
        import -window root "$png"
        why=
        while IFS='|' read -r psm text x y w h; do
            why=$(caption "$png" "$win" "$psm" "$text" "$x" "$y" "$w" "$h") || break
        done <<<"$table"
        [ -z "$why" ] && return 0
        (($(x11_now) < deadline)) || fail "$why"
        sleep 1
    done
}

# The id of a visible menu: Qt shows its menus as override-redirect windows (no window manager
# places them).
popup() {
    local id
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        xwininfo -id "$id" -all 2>/dev/null | grep -q 'Override Redirect State: yes' &&
            { echo "$id"; return 0; }
    done
    return 1
}

# The work tables in the folder, in a line.
tables() {
    (cd "$HTEMP" && ls -- *.DBF 2>/dev/null | grep -v SOLUC | sort | tr '\n' ' ')
}

rm -rf "$OUT"
mkdir -p "$OUT/bin" "$OUT/wine/drive_c/HTEMP" "$OUT/school"
cp "$PELMIRA" "$OUT/bin/pelmira"
cp "$(dirname "$PELMIRA")/ITACA.chm" "$OUT/bin/" || fail "no help file beside the program"
cp "$SCHOOL" "$OUT/school/escuela.xml"
export WINEPREFIX=$OUT/wine
export QT_QPA_PLATFORM=xcb
export QT_QPA_PLATFORMTHEME=
HTEMP=$OUT/wine/drive_c/HTEMP

cp "$SCHOOL" "$OUT/school/roto.xml"
echo "esto no es XML" > "$OUT/school/roto.xml"

# --- the host window --------------------------------------------------------------------------
start_host
echo "host window 0x$HOST_ID"

# --- embedded export --------------------------------------------------------------------------
start_embedded exportar
xwininfo -tree -id "0x$HOST_ID" > "$OUT/host-tree.txt"
grep -E '"Exportar e importar' "$OUT/host-tree.txt" | grep -q '+0+0' || fail "not at 0,0 of the host"
import -window root "$OUT/embedded-main.png"

# A first attempt on a file that is no XML ends on the error box.
DLG=$(click_for "$MAIN" 140 132 "Archivo XML") || fail "no file dialog"
check_owned "$DLG" "file dialog"
import -window root "$OUT/file-dialog.png"
focus "$DLG"
xdotool type --delay 20 "$OUT/school/roto.xml"
xdotool key Return
BOX=$(wait_window "Pelmira") || fail "no error box for a file that is no XML"
check_owned "$BOX" "error box"
import -window root "$OUT/error-box.png"
answer "$BOX"

# The X keyboard focus comes back to the embedded window; Alt+S (the covered "Salir") does
# nothing.
x11_wait_until 100 bash -c '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]' _ \
    "$(decimal "$MAIN")" || fail "the keyboard focus did not come back to the embedded window"
echo "focus back in the embedded window"
# Alt+S: the program takes its keys and clicks in their order, so if it closed the window, the
# Tab and space below start no run (and that failure says so).
xdotool key alt+s

# The language typed into the selector; Tab goes from it to BExportar and the space bar starts
# the run.
click_in "$MAIN" 230 78
xdotool key ctrl+a
xdotool type --delay 30 CASTELLANO
import -window root "$OUT/embedded-typed.png"
xdotool key Tab
xdotool key space
DLG=$(wait_window "Archivo XML") || {
    kill -0 "$PEL_PID" 2>/dev/null || fail "Alt+S closed the embedded window"
    fail "Tab and space did not start the run from BExportar"
}
focus "$DLG"
xdotool type --delay 20 "$OUT/school/escuela.xml"
xdotool key Return

CHOOSER=$(wait_window "Plantillas Horarias") || fail "no chooser"
check_owned "$CHOOSER" "chooser"
import -window root "$OUT/chooser.png"

# F1 in the chooser: the help window opens and takes input beside the modal chooser (its
# context menu opens on a right click).
focus "$CHOOSER"
xdotool key F1
HELP=$(wait_window "Ayuda - ITACA.chm") || fail "F1 in the chooser opened no help window"
xdotool mousemove --window "$HELP" 500 200 sleep 0.3 click 3
MENU=$(x11_wait_until 300 popup) || fail "no context menu in the help window beside the chooser"
# Read until the menu is drawn, for up to 30 seconds.
deadline=$(($(x11_now) + 30000))
while true; do
    import -window root "$OUT/help-menu.png"
    tesseract "$OUT/help-menu.png" "$OUT/help-menu" -l spa > /dev/null 2>&1
    grep -q "Seleccionar todo" "$OUT/help-menu.txt" && break
    (($(x11_now) < deadline)) ||
        fail "no Spanish context menu in the help window beside the chooser"
    sleep 1
done
echo "help window beside the chooser: its context menu reads Spanish"
xdotool key Escape
x11_wait_gone "$MENU" || fail "the context menu stayed open after Escape"
# No window manager here: the help window, shown last, lies over the chooser.
xdotool windowraise "$CHOOSER"
focus "$CHOOSER"
click_in "$CHOOSER" 299 246

# Questions (Si is the default) until the final message, then the window closes by itself: up to
# two minutes for all of it.
step=0
deadline=$(($(x11_now) + 120000))
until ended; do
    (($(x11_now) < deadline)) || fail "pelmira did not close itself after the export"
    BOX=$(wait_window "(Confirmación|Pelmira)" 10) || continue
    check_owned "$BOX" "box $step"
    import -window root "$OUT/box-$step.png"
    answer "$BOX"
    step=$((step + 1))
done
wait "$PEL_PID"
echo "pelmira exit code $? after $step boxes"

[ -f "$OUT/bin/Horvex.ini" ] || fail "no Horvex.ini beside the program"
grep -q '^Transformado=1' "$OUT/bin/Horvex.ini" || fail "Horvex.ini: $(cat "$OUT/bin/Horvex.ini")"
grep -q '^\[Transformadores\]' "$OUT/bin/Horvex.ini" || fail "no section in Horvex.ini"
for t in ASIGNOMT PROFT AULAT CURSOST GRUPOST ASIGT DIASHORAST; do
    [ -f "$HTEMP/$t.DBF" ] || fail "no $t.DBF"
done
# The language typed into the embedded window: Castilian day names.
grep -aq 'Lunes' "$HTEMP/DIASHORAST.DBF" || fail "DIASHORAST without Castilian day names"
echo "embedded export: ok"

# No Qt warning in the log of the embedded run ("must be a top level window" and the like).
grep -v 'XDG_RUNTIME_DIR' "$OUT/pelmira.log" > "$OUT/warnings.txt"
[ -s "$OUT/warnings.txt" ] && fail "the embedded run logged: $(head -5 "$OUT/warnings.txt")"
echo "no Qt warning in the log"

# --- the host goes away: pelmira closes as if Horvex had closed it ---------------------------
rm -f "$OUT/bin/Horvex.ini"
start_embedded importar
lose_host_idle "idle window"

# --- stand-alone import -----------------------------------------------------------------------
cp "$SOLUC" "$HTEMP/SOLUC.DBF"
rm -f "$OUT/bin/Horvex.ini"
"$OUT/bin/pelmira" >> "$OUT/pelmira.log" 2>&1 &
PEL_PID=$!
MAIN=$(wait_window "Exportar e importar datos entre Horvex e ITACA") || fail "no stand-alone window"
# Every caption whole at the stored sizes (each place a few pixels larger than the control's).
captions "$MAIN" standalone-main <<'END'
6|Transformar datos desde ITACA hacia Horvex|20|20|275|64
7|Recoger Textos en:|2|68|170|22
6|Transformar datos desde Horvex hacia ITACA|320|20|310|64
7|Aceptar|92|116|97|33
7|Aceptar|412|116|97|33
7|Pelmira para RX30 V-1.1|4|236|200|22
7|Salir|252|196|97|33
7|F1 Ayuda|44|204|83|33
END
echo "main window: every caption whole"

# BImportar: at 96,120 on the import panel, which stands at 316,0.
BOX=$(click_for "$MAIN" 456 132 "Pelmira") || fail "no reminder before the file dialog"
answer "$BOX"
DLG=$(wait_window "Archivo XML") || fail "no file dialog (import)"
focus "$DLG"
xdotool type --delay 20 "$OUT/school/escuela.xml"
xdotool key Return
CHOOSER=$(wait_window "Plantillas Horarias") || fail "no chooser (import)"
captions "$CHOOSER" chooser-import <<'END'
7|EXPORTACIÓN A ITACA|2|6|200|22
6|Seleccione la Plantilla Horaria que quiere aplicar para Exportar su Horario a ITACA.|2|29|329|41
7|HORAS|224|57|75|26
7|Horario:|0|101|70|30
7|Turno:|0|181|46|30
7|Continuar|251|230|97|33
END
echo "chooser: every caption whole"
click_in "$CHOOSER" 299 246
BOX=$(wait_window "Pelmira") || fail "no final message (import)"
import -window root "$OUT/import-done.png"
answer "$BOX"
kill -0 "$PEL_PID" 2>/dev/null && x11_shown "$MAIN" || fail "the stand-alone window closed after the run"
[ -f "$OUT/school/ResultadoHorvexescuela.xml" ] || fail "no result document beside the input"
import -window root "$OUT/standalone-after.png"

# Both run buttons are disabled now: a click on BExportar shows no file dialog (one that came late
# would refuse the click on Salir that follows: the program takes clicks in their order).
click_in "$MAIN" 140 132
wait_window "Archivo XML" 10 > /dev/null && fail "BExportar still enabled after a completed run"
kill -0 "$PEL_PID" 2>/dev/null && x11_shown "$MAIN" || fail "the stand-alone window closed after the run"

# BClose ("Salir", 256,32 on the bottom panel at 0,168) ends the program; nothing is written.
click_in "$MAIN" 300 212
x11_wait_until 300 ended || {
    wait_window "Archivo XML" 1 > /dev/null && fail "BExportar still enabled after a completed run"
    fail "Salir did not end the program"
}
[ -f "$OUT/bin/Horvex.ini" ] && fail "stand-alone wrote Horvex.ini"
echo "stand-alone import: ok"

# --- the host goes away during a run: the run is abandoned where it stands --------------------
# A new host and an embedded export driven up to the dialog $1: file, chooser or question.
export_until() {
    rm -f "$OUT/bin/Horvex.ini"
    start_host
    start_embedded exportar
    DLG=$(click_for "$MAIN" 140 132 "Archivo XML") || fail "no file dialog (host loss)"
    [ "$1" = file ] && return
    focus "$DLG"
    xdotool type --delay 20 "$OUT/school/escuela.xml"
    xdotool key Return
    CHOOSER=$(wait_window "Plantillas Horarias") || fail "no chooser (host loss)"
    [ "$1" = chooser ] && return
    click_in "$CHOOSER" 299 246
    wait_window "Confirmación" > /dev/null || fail "no first question (host loss)"
}

rm -f "$HTEMP"/*
export_until file
lose_host_idle "file dialog open"
[ -z "$(tables)" ] || fail "file dialog open: tables written: $(tables)"

export_until chooser
lose_host_idle "chooser open"
[ -z "$(tables)" ] || fail "chooser open: tables written: $(tables)"

export_until question
lose_host_idle "first question open"
# The steps before the question (subject names to assignments) wrote their tables; no later
# step ran (no DIASHORAST).
[ "$(tables)" = "ASIGNOMT.DBF ASIGT.DBF AULAT.DBF CURSOST.DBF GRUPOST.DBF PROFT.DBF " ] ||
    fail "first question open: tables: $(tables)"
echo "host loss during a run: ok"

echo "PASS"
