#!/bin/bash
# End to end under a virtual X server: the report of a run, read from the message that ends it.
#   - stand-alone export of the sample school (its first template, "No", "Si"): the message
#     "Proceso finalizado" offers "Ver informe"; the report window shows the summary line of the
#     LABORATORIO rooms, unfolds, saves the report as HTML and as text; back at the message,
#     "Aceptar" leaves the window open with both run buttons disabled;
#   - stand-alone import of a SOLUC.DBF saved in UTF-8 (its teacher codes with accents no longer
#     match PROFT): the report says which duty lines do not reach ITACA and which timetable
#     lines reach it without a teacher, and so does the saved file;
#   - an import with nothing to report (an empty SOLUC.DBF) shows the plain message;
#   - embedded: the same export, the report opened and saved from the message, then the window
#     closes itself and Horvex.ini holds Transformado=1; and a host that goes away while the
#     report is open ends the program within two seconds, Transformado=1 as well.
# Screenshots of each window are left in the output folder.
#
# Every step waits for what it needs (a window shown, holding the keyboard focus, gone, drawn, a
# file written), with bounds generous enough for a busy machine; only the end of the program after
# its host went away is held to its two seconds.
#
# usage: e2e_report.sh PELMIRA HOST_WINDOW SAMPLE_XML SAMPLE_SOLUC EMPTY_SOLUC SOLUC_UTF8_PY OUT
set -u

source "$(dirname "$0")/../support/x11.sh"
source "$(dirname "$0")/window_steps.sh"
[ "${1:-}" = --inside ] || x11_start "$0" "$@"
shift
x11_wait_server
PELMIRA=$1
HOST=$2
SAMPLE=$3
SOLUC=$4
EMPTY_SOLUC=$5
SOLUC_UTF8=$6
OUT=$7


# Whether window $2 in screenshot $1 shows every text $3...: read by OCR at up to three scales
# and contrasts (a letter is misread now and then) until one reading holds them all, compared on
# letters and digits only, lower case and without accents. The readings go to $OUT/read.txt.
reads() {
    local png=$1 win=$2 x y w h setting
    shift 2
    read -r x y w h < <(x11_geometry "$win")
    : > "$OUT/read.txt"
    for setting in "200 70" "300 100" "250 85"; do
        set -- $setting "$@"
        convert "$png" -crop "${w}x${h}+${x}+${y}" +repage -resize "$1%" -colorspace Gray \
            -level "0%,$2%" "$OUT/ocr.png"
        shift 2
        tesseract "$OUT/ocr.png" - -l spa --psm 6 2>/dev/null >> "$OUT/read.txt"
        python3 - "$OUT/read.txt" "$@" <<'PY' && return 0
import sys, unicodedata
def norm(s):
    s = unicodedata.normalize("NFKD", s)
    return "".join(c for c in s.lower() if c.isalnum())
read = norm(open(sys.argv[1], encoding="utf-8", errors="replace").read().split("\f")[-1])
sys.exit(0 if all(norm(t) in read for t in sys.argv[2:]) else 1)
PY
        echo -e "\f" >> "$OUT/read.txt"
    done
    return 1
}

# Whether window $2 shows every text $3...: screenshots ($OUT/$1.png) read as above until one
# holds them all, for up to 90 seconds: a window that has just appeared or changed may not be
# drawn yet, and OCR is slow on a busy machine.
shows() { # name window texts...
    local png=$OUT/$1.png win=$2 deadline
    shift 2
    deadline=$(($(x11_now) + 90000))
    while true; do
        import -window root "$png"
        reads "$png" "$win" "$@" && return 0
        (($(x11_now) < deadline)) || return 1
        sleep 1
    done
}

# Gives the file dialog $1 the file $2.
answer_file_dialog() {
    focus "$1"
    xdotool type --delay 20 "$2"
    xdotool key Return
    x11_wait_gone "$1" || fail "the file dialog stayed open after Return"
}

# Saves the open report through its save dialog as file $1.
save_report() {
    keys "$REPORT" alt+g
    local dlg
    dlg=$(wait_window "Guardar el informe") || fail "no save dialog"
    focus "$dlg"
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
    x11_wait_gone "$dlg" || fail "the save dialog stayed open after Return"
    # The file is written whole under another name and then renamed: once there, it is complete.
    x11_wait_until 600 test -s "$1" || fail "the report was not saved as $1"
}

# An export of the sample school from BExportar (140,132 on the export panel) up to the message
# that ends it: its first template, "No" to the first question, "Si" to the second; sets BOX.
export_sample() {
    local dlg chooser question
    dlg=$(click_for "$MAIN" 140 132 "Archivo XML") || fail "BExportar opened no file dialog"
    answer_file_dialog "$dlg" "$OUT/school/ies-ejemplo.xml"
    chooser=$(wait_window "Plantillas Horarias") || fail "no chooser"
    close_with "$chooser" Return
    question=$(wait_window "Confirmación") || fail "no first question"
    close_with "$question" alt+n
    question=$(wait_window "Confirmación") || fail "no second question"
    close_with "$question" Return
    BOX=$(wait_window "Pelmira") || fail "no final message"
}

# A stand-alone import from BImportar (96,120 on the import panel at 316,0) up to the message that
# ends it: the reminder, the sample school, its first template; sets BOX.
import_sample() { # what
    local reminder dlg chooser
    reminder=$(click_for "$MAIN" 456 132 "Pelmira") || fail "$1: BImportar showed no reminder"
    close_with "$reminder" Return
    dlg=$(wait_window "Archivo XML") || fail "$1: no file dialog"
    answer_file_dialog "$dlg" "$OUT/school/ies-ejemplo.xml"
    chooser=$(wait_window "Plantillas Horarias") || fail "$1: no chooser"
    close_with "$chooser" Return
    BOX=$(wait_window "Pelmira") || fail "$1: no final message"
}

# Opens the report from the message BOX; sets REPORT.
open_report() { # title
    keys "$BOX" alt+v
    REPORT=$(wait_window "$1") || fail "\"Ver informe\" opened no window \"$1\""
}

# Starts the stand-alone program; sets PEL_PID and MAIN.
start_standalone() {
    "$OUT/bin/pelmira" >> "$OUT/pelmira.log" 2>&1 &
    PEL_PID=$!
    MAIN=$(wait_window "Exportar e importar datos entre Horvex e ITACA") || fail "no window"
}

# The program runs and its window is shown.
still_open() { # what
    kill -0 "$PEL_PID" 2>/dev/null || fail "$1: pelmira has ended"
    x11_shown "$MAIN" || fail "$1: the window is no longer shown"
}

# "Salir" (BClose, 256,32 on the bottom panel at 0,168) ends the stand-alone program. The program
# takes clicks in their order: when an earlier click opened a modal window, this one is refused
# and the program stays.
close_main() { # what
    still_open "$1"
    click_in "$MAIN" 300 212
    x11_wait_until 300 ended && return 0
    wait_window "Archivo XML" 1 > /dev/null && fail "$1: BExportar still enabled after a completed run"
    fail "$1: Salir did not end the program"
}

rm -rf "$OUT"
mkdir -p "$OUT/bin" "$OUT/wine/drive_c/HTEMP" "$OUT/school"
cp "$PELMIRA" "$OUT/bin/pelmira"
cp "$(dirname "$PELMIRA")/ITACA.chm" "$OUT/bin/" || fail "no help file beside the program"
cp "$SAMPLE" "$OUT/school/ies-ejemplo.xml"
export WINEPREFIX=$OUT/wine
export QT_QPA_PLATFORM=xcb
export QT_QPA_PLATFORMTHEME=
HTEMP=$OUT/wine/drive_c/HTEMP

# --- stand-alone export ----------------------------------------------------------------------
start_standalone
export_sample
shows export-box "$BOX" "Proceso finalizado" "El informe señala 2 cosas" "Ver informe" ||
    fail "the message does not give the report's count and button: $(cat "$OUT/read.txt")"
echo "export: the message offers the report of 2 things to fix"

open_report "Informe de la exportación"
# (OCR reads the digit 0 after capitals as an O now and then: the file below is checked whole.)
shows export-report-folded "$REPORT" "Qué corregir en ITACA" \
    "Los códigos de aula LABORATORI" "En ITACA hay más de un grupo con cada uno de los códigos" ||
    fail "no summary lines for the rooms and the lost lines: $(cat "$OUT/read.txt")"
echo "export: the report window shows the summary lines of the rooms and of the lost lines"
# The first line to fix, unfolded (the head's item is the current one, the heading to fix is
# open); then the first step of the details.
keys "$REPORT" Down Down Right Tab Right
shows export-report-unfolded "$REPORT" "recortado a 10 caracteres" ||
    fail "the unfolded summary line shows no event: $(cat "$OUT/read.txt")"
echo "export: a summary line unfolds into its events"

save_report "$OUT/informe-exportacion.html"
save_report "$OUT/informe-exportacion.txt"
for f in "$OUT/informe-exportacion.html" "$OUT/informe-exportacion.txt"; do
    grep -q "Los códigos de aula LABORATORIO0 a LABORATORIO3 tienen más de 10 caracteres, y Horvex guarda solo 10: 254 clases llegan a Horvex sin aula" "$f" ||
        fail "$f: no line for the rooms"
    grep -q "126 clases de los otros grupos no llegan a Horvex" "$f" || fail "$f: no line for the lost lines"
done
head -c 15 "$OUT/informe-exportacion.html" | grep -q '<!DOCTYPE html>' || fail "not an HTML page"
grep -q '<details>' "$OUT/informe-exportacion.html" || fail "HTML without folded details"
[ "$(head -1 "$OUT/informe-exportacion.txt")" = "Informe de la exportación" ] ||
    fail "text report: $(head -1 "$OUT/informe-exportacion.txt")"
grep -q '^Total: 3674 avisos.$' "$OUT/informe-exportacion.txt" || fail "text report without its total"
echo "export: the report saved as HTML and as text"

close_with "$REPORT" alt+c
x11_shown "$BOX" || fail "the message closed with the report"
close_with "$BOX" Return
still_open "after the run"
# Both run buttons are disabled now: a click on BExportar opens no file dialog (one opened late
# would refuse the click on Salir that follows).
click_in "$MAIN" 140 132
wait_window "Archivo XML" 10 > /dev/null && fail "BExportar still enabled after a completed run"
close_main "stand-alone export"
[ -f "$OUT/bin/Horvex.ini" ] && fail "stand-alone wrote Horvex.ini"
echo "stand-alone export: ok"

# --- stand-alone import of a SOLUC.DBF saved in UTF-8 -----------------------------------------
python3 "$SOLUC_UTF8" "$SOLUC" "$HTEMP/SOLUC.DBF" || fail "no UTF-8 SOLUC"
start_standalone
import_sample "import"
import -window root "$OUT/import-box.png"
open_report "Informe de la importación"
shows import-report "$REPORT" "13 líneas de ocupación no llegan a ITACA" \
    "244 líneas de horario llegan a ITACA sin profesor" ||
    fail "no summary lines for the dropped records and the lines without teacher: $(cat "$OUT/read.txt")"
save_report "$OUT/informe-importacion.txt"
grep -q "13 líneas de ocupación no llegan a ITACA: los profesores" "$OUT/informe-importacion.txt" ||
    fail "saved import report: no line for the dropped records"
grep -q "244 líneas de horario llegan a ITACA sin profesor" "$OUT/informe-importacion.txt" ||
    fail "saved import report: no line for the lines without teacher"
grep -q "38 líneas de horario no llegan a ITACA porque Horvex no las ha colocado" \
    "$OUT/informe-importacion.txt" || fail "saved import report: no line for the unplaced records"
close_with "$REPORT" Escape
close_with "$BOX" Return
[ -f "$OUT/school/ResultadoHorvexies-ejemplo.xml" ] || fail "no result document"
close_main "stand-alone import"
echo "stand-alone import with a UTF-8 SOLUC.DBF: ok"

# --- nothing to report: the plain message -----------------------------------------------------
cp "$EMPTY_SOLUC" "$HTEMP/SOLUC.DBF"
start_standalone
import_sample "empty import"
shows plain-box "$BOX" "Proceso finalizado" ||
    fail "the plain message does not read \"Proceso finalizado\""
grep -qi "informe\|avisos" "$OUT/read.txt" && fail "the plain message offers a report: $(cat "$OUT/read.txt")"
# Alt+V, then Return: the message takes its keys in their order, so once it is gone a report that
# Alt+V opened would be there.
keys "$BOX" alt+v
wait_window "Informe de la importación" 10 > /dev/null && fail "a report opened from the plain message"
close_with "$BOX" Return
x11_find_window "^Informe de la importación( — Pelmira)?\$" > /dev/null &&
    fail "a report opened from the plain message"
close_main "nothing to report"
echo "nothing to report: the plain message"

# --- embedded export ------------------------------------------------------------------------
rm -f "$OUT/bin/Horvex.ini"
start_host
start_embedded exportar
export_sample
import -window root "$OUT/embedded-box.png"
open_report "Informe de la exportación"
shows embedded-report "$REPORT" "Los códigos de aula LABORATORI" ||
    fail "embedded: no summary line for the rooms"
save_report "$OUT/informe-embebido.html"
grep -q "254 clases llegan a Horvex sin aula" "$OUT/informe-embebido.html" ||
    fail "embedded: the saved report has no line for the rooms"
close_with "$REPORT" alt+c
still_open "embedded: the report closed"
x11_shown "$BOX" || fail "embedded: the message closed with the report"
keys "$BOX" Return
x11_wait_until 300 ended || fail "embedded export: pelmira did not close itself after the message"
grep -q '^Transformado=1' "$OUT/bin/Horvex.ini" ||
    fail "embedded: Horvex.ini: $(cat "$OUT/bin/Horvex.ini" 2>/dev/null)"
kill "$HOST_PID" 2>/dev/null
wait "$HOST_PID" 2>/dev/null
echo "embedded export: report read and saved, Transformado=1"

# --- the host goes away while the report is open ----------------------------------------------
rm -f "$OUT/bin/Horvex.ini"
start_host
start_embedded exportar
export_sample
open_report "Informe de la exportación"
lose_host "host gone during the report"
grep -q '^Transformado=1' "$OUT/bin/Horvex.ini" ||
    fail "host gone during the report: Horvex.ini: $(cat "$OUT/bin/Horvex.ini" 2>/dev/null)"

grep -v 'XDG_RUNTIME_DIR' "$OUT/pelmira.log" > "$OUT/warnings.txt"
[ -s "$OUT/warnings.txt" ] && fail "the program logged: $(head -5 "$OUT/warnings.txt")"
echo "PASS"
