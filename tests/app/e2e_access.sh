#!/bin/bash
# End to end under a virtual X server of 1920 x 1080 at the Qt scale factor given (1, 1.5, 2), as
# a user on a school laptop who uses the keyboard and a screen reader meets the program:
#   - every window of an export (the main window, the help, the file dialog, the chooser, the
#     closing box, the report) lies inside the screen; at 1 and 1.5 the main window and the
#     chooser stand at their stored places;
#   - a whole export by keyboard alone: Tab and Enter on the export button, the file typed, Enter
#     in the chooser, the questions' letters, Shift+Tab and Enter to the report, Escape twice;
#   - F1 opens the help, Escape and Ctrl+W close it;
#   - what a screen reader learns through the accessibility bus (AT-SPI over D-Bus): the names of
#     the main window's controls and of the report window's, in the order of the screen.
# Screenshots of each window are left in the output folder.
#
# usage: e2e_access.sh SCALE PELMIRA SAMPLE_XML ATSPI_TREE_PY OUT
set -u

# A session bus of its own, for the accessibility bus that it starts on demand. The accessibility
# bus's socket lies in the runtime folder (or, without one, in the user's cache as at-spi/bus,
# whatever the display): each run has a runtime folder of its own, so that two runs side by side
# do not take over each other's socket.
if [ -z "${PELMIRA_E2E_SESSION:-}" ]; then
    command -v dbus-run-session >/dev/null || { echo "FAIL: dbus-run-session is missing"; exit 1; }
    XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/pelmira-a11y.XXXXXX") ||
        { echo "FAIL: no temporary folder"; exit 1; }
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
    PELMIRA_E2E_SESSION=1 dbus-run-session -- "$0" "$@"
    exit
fi
export X11_SCREEN=1920x1080x24
source "$(dirname "$0")/../support/x11.sh"
source "$(dirname "$0")/window_steps.sh"
[ "${1:-}" = --inside ] || x11_start "$0" "$@"
shift
x11_wait_server
SCALE=$1
PELMIRA=$2
SAMPLE=$3
ATSPI_TREE=$4
OUT=$5
SCREEN_W=1920
SCREEN_H=1080

KEY_DELAY=150

# Screenshot $OUT/$1.png of the screen, once window $2 is shown.
shot() { # name window
    import -window root "$OUT/$1.png" 2>/dev/null || fail "no screenshot $1"
    echo "$1: $(x11_geometry "$2")"
}

# Window $2 (named $1 in messages) lies wholly inside the screen.
inside_screen() { # what window
    local x y w h
    read -r x y w h < <(x11_geometry "$2")
    ((x >= 0 && y >= 0 && x + w <= SCREEN_W && y + h <= SCREEN_H)) ||
        fail "$1 at $x,$y ${w}x$h is not inside the ${SCREEN_W}x$SCREEN_H screen"
}

# At scales where it fits, window $2 stands at the stored place $3,$4 (in the program's pixels).
at_stored_place() { # what window left top
    local x y w h ex ey
    read -r x y w h < <(x11_geometry "$2")
    ex=$(python3 -c "print(round($3 * $SCALE))")
    ey=$(python3 -c "print(round($4 * $SCALE))")
    ((x - ex <= 1 && ex - x <= 1 && y - ey <= 1 && ey - y <= 1)) ||
        fail "$1 at $x,$y, not at its stored place $ex,$ey"
}

# What a screen reader learns of window $1 (by its title), into $OUT/$2.txt; waits until the
# program is on the accessibility bus and the window shows there.
read_tree() { # title name
    x11_wait_until 600 "$ATSPI_TREE" Pelmira "$1" > "$OUT/$2.txt" 2> "$OUT/$2.err" ||
        fail "the window \"$1\" is not on the accessibility bus: $(cat "$OUT/$2.err")"
}

# The tree $1 holds a line with text $2 (whole, without the indentation).
tree_has() { # name line
    sed 's/^ *//' "$OUT/$1.txt" | grep -qxF -- "$2" ||
        fail "a screen reader does not hear $2 in $1: $(cat "$OUT/$1.txt")"
}

rm -rf "$OUT"
mkdir -p "$OUT/bin" "$OUT/wine/drive_c/HTEMP" "$OUT/school"
cp "$PELMIRA" "$OUT/bin/pelmira"
cp "$(dirname "$PELMIRA")/ITACA.chm" "$OUT/bin/" || fail "no help file beside the program"
cp "$SAMPLE" "$OUT/school/ies-ejemplo.xml"
export WINEPREFIX=$OUT/wine
export QT_QPA_PLATFORM=xcb
export QT_QPA_PLATFORMTHEME=
export QT_SCALE_FACTOR=$SCALE
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
HTEMP=$OUT/wine/drive_c/HTEMP

"$OUT/bin/pelmira" >> "$OUT/pelmira.log" 2>&1 &
PEL_PID=$!
MAIN=$(wait_window "Exportar e importar datos entre Horvex e ITACA") || fail "no main window"
shot main "$MAIN"
inside_screen "the main window" "$MAIN"
[ "$SCALE" = 2 ] || at_stored_place "the main window" "$MAIN" 194 167

# --- what a screen reader hears in the main window -------------------------------------------
read_tree "Exportar e importar datos entre Horvex e ITACA" main-a11y
tree_has main-a11y 'push button "Aceptar: exportar desde ITACA hacia Horvex" -- Elige el archivo XML de ITACA y la plantilla horaria, y reconstruye las tablas de trabajo de Horvex'
tree_has main-a11y 'push button "Aceptar: importar desde Horvex hacia ITACA" -- Lleva el horario calculado por Horvex a un documento de resultado junto al archivo XML de ITACA'
grep -qE 'combo box "VALENCIÁ" -- .* label: "Recoger Textos en:"$' "$OUT/main-a11y.txt" ||
    fail "the language selector is not labelled: $(cat "$OUT/main-a11y.txt")"
tree_has main-a11y 'push button "F1 Ayuda" -- Abre la ayuda del programa'
tree_has main-a11y 'push button "Salir" -- Cierra el programa'
echo "main window: the screen reader tells the two run buttons apart and names the selector"

# --- help: F1, then Escape; F1, then Ctrl+W ---------------------------------------------------
for closing in Escape ctrl+w; do
    keys "$MAIN" F1
    HELP=$(wait_window "Ayuda - ITACA.chm") || fail "F1 opened no help"
    shot "help-$closing" "$HELP"
    inside_screen "the help window" "$HELP"
    close_with "$HELP" "$closing"
done
echo "help: opened with F1, inside the screen, closed with Escape and with Ctrl+W"

# --- a whole export by keyboard alone ---------------------------------------------------------
# The focus starts on the language selector; Tab takes it to the export button.
keys "$MAIN" Tab
shot main-focus "$MAIN"
keys "$MAIN" Return
DLG=$(wait_window "Archivo XML") || fail "Tab and Enter did not start the export"
shot file-dialog "$DLG"
inside_screen "the file dialog" "$DLG"
focus "$DLG"
xdotool type --delay 20 "$OUT/school/ies-ejemplo.xml"
xdotool key Return
x11_wait_gone "$DLG" || fail "the file dialog stayed open after Return"

CHOOSER=$(wait_window "Plantillas Horarias") || fail "no chooser"
shot chooser "$CHOOSER"
inside_screen "the chooser" "$CHOOSER"
[ "$SCALE" = 2 ] || at_stored_place "the chooser" "$CHOOSER" 444 334
read_tree "Plantillas Horarias" chooser-a11y
grep -qE '^ *list "Horas" -- ' "$OUT/chooser-a11y.txt" ||
    fail "the period list is not named: $(cat "$OUT/chooser-a11y.txt")"
close_with "$CHOOSER" Return

QUESTION=$(wait_window "Confirmación") || fail "no first question"
shot question "$QUESTION"
inside_screen "the first question" "$QUESTION"
close_with "$QUESTION" n
QUESTION=$(wait_window "Confirmación") || fail "no second question"
close_with "$QUESTION" s

BOX=$(wait_window "Pelmira") || fail "no closing box"
shot closing-box "$BOX"
inside_screen "the closing box" "$BOX"
# The report line of the box is said with the button that opens the report.
read_tree "Pelmira" box-a11y
line=$(sed -n 's/^ *push button "Ver informe" -- //p' "$OUT/box-a11y.txt")
if [ -z "$line" ] || ! sed 's/^ *//' "$OUT/box-a11y.txt" | grep -qxF "label \"$line\""; then
    fail "\"Ver informe\" does not carry the report line: $(cat "$OUT/box-a11y.txt")"
fi
# "Aceptar" has the focus; Shift+Tab takes it to "Ver informe", which Enter presses.
keys "$BOX" shift+Tab Return
REPORT=$(wait_window "Informe de la exportación") ||
    fail "Shift+Tab and Enter in the closing box opened no report"
shot report "$REPORT"
inside_screen "the report window" "$REPORT"

# --- what a screen reader hears in the report, in the order of the screen ----------------------
read_tree "Informe de la exportación" report-a11y
sed 's/^ *//' "$OUT/report-a11y.txt" | grep -E '^(tree|push button) "' > "$OUT/report-order.txt"
cat > "$OUT/report-expected.txt" <<'TXT'
tree "Resumen" -- Lo que hay que corregir y lo demás, una línea por causa; abra una línea para ver sus avisos
tree "Detalle por paso" -- Los avisos de cada paso de la transformación, por clase
push button "Ayuda" -- Abre la ayuda sobre el informe
push button "Guardar…" -- Guarda el informe en un archivo, como texto o como página web
push button "Cerrar" -- Cierra el informe
TXT
diff "$OUT/report-expected.txt" "$OUT/report-order.txt" > "$OUT/report-order.diff" ||
    fail "the report is read in another order or with other names: $(cat "$OUT/report-order.diff")"
grep -E 'column header' "$OUT/report-a11y.txt" | grep -vqE 'header "(Resumen|Detalle por paso)"$' &&
    fail "a tree offers a header named otherwise than the tree"
echo "report: the trees and buttons are named and read in the order of the screen"

close_with "$REPORT" Escape
# The focus is still on "Ver informe": Escape answers the box with "Aceptar".
close_with "$BOX" Escape
x11_wait_until 100 test -s "$HTEMP/ASIGT.DBF" || fail "the export wrote no ASIGT.DBF"
kill -0 "$PEL_PID" 2>/dev/null || fail "pelmira ended after the export"
echo "export by keyboard: completed, the work tables written"

keys "$MAIN" alt+s
x11_wait_until 300 ended || fail "Alt+S did not end the program"
echo "PASS at scale $SCALE"
