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
# usage: e2e_report.sh PELMIRA HOST_WINDOW SAMPLE_XML SAMPLE_SOLUC EMPTY_SOLUC SOLUC_UTF8_PY OUT
set -u

source "$(dirname "$0")/../support/x11.sh"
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

fail() {
    echo "FAIL: $*"
    import -window root "$OUT/failure.png" 2>/dev/null
    echo "windows:"; xwininfo -root -tree 2>/dev/null | grep -v '(has no name)' | head -40
    [ -n "${PEL_PID:-}" ] && kill "$PEL_PID" 2>/dev/null
    [ -n "${HOST_PID:-}" ] && kill "$HOST_PID" 2>/dev/null
    exit 1
}

wait_window() { # regex [tenths] -> id
    x11_wait_window "^$1( — Pelmira)?\$" "${2:-100}"
}

click_in() { # window x y
    xdotool mousemove --window "$1" "$2" "$3" sleep 0.2 click 1
}

keys() { # window keys...
    local w=$1
    shift
    xdotool windowfocus --sync "$w" 2>/dev/null
    xdotool key --delay 120 "$@"
}

geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                            /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# Whether window $2 in screenshot $1 shows every text $3...: read by OCR at up to three scales
# and contrasts (a letter is misread now and then) until one reading holds them all, compared on
# letters and digits only, lower case and without accents. The readings go to $OUT/read.txt.
shows() {
    local png=$1 win=$2 x y w h setting
    shift 2
    read -r x y w h < <(geometry "$win")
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

# Runs the program's window through the file dialog with file $1.
answer_file_dialog() {
    local dlg
    dlg=$(wait_window "Archivo XML") || fail "no file dialog"
    sleep 0.5
    xdotool windowfocus --sync "$dlg" 2>/dev/null
    xdotool type --delay 20 "$1"
    xdotool key Return
}

# Saves the open report through its save dialog as file $1.
save_report() {
    keys "$REPORT" alt+g
    local dlg
    dlg=$(wait_window "Guardar el informe") || fail "no save dialog"
    sleep 0.5
    xdotool windowfocus --sync "$dlg" 2>/dev/null
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
    for ((i = 0; i < 50; i++)); do
        [ -s "$1" ] && break
        sleep 0.1
    done
    [ -s "$1" ] || fail "the report was not saved as $1"
    sleep 0.3
}

# An export of the sample school up to the message that ends it: its first template, "No" to the
# first question, "Si" to the second; sets BOX.
export_sample() {
    answer_file_dialog "$OUT/school/ies-ejemplo.xml"
    local chooser question
    chooser=$(wait_window "Plantillas Horarias") || fail "no chooser"
    sleep 0.5
    keys "$chooser" Return
    question=$(wait_window "Confirmación") || fail "no first question"
    sleep 0.3
    keys "$question" alt+n
    sleep 0.5
    question=$(wait_window "Confirmación") || fail "no second question"
    sleep 0.3
    keys "$question" Return
    BOX=$(wait_window "Pelmira") || fail "no final message"
    sleep 0.5
}

# Opens the report from the message BOX; sets REPORT.
open_report() { # title
    keys "$BOX" alt+v
    REPORT=$(wait_window "$1") || fail "\"Ver informe\" opened no window \"$1\""
    sleep 0.8
}

start_host() {
    rm -f "$OUT/host.id"
    "$HOST" > "$OUT/host.id" &
    HOST_PID=$!
    for ((i = 0; i < 100; i++)); do
        [ -s "$OUT/host.id" ] && break
        sleep 0.1
    done
    HOST_ID=$(head -1 "$OUT/host.id")
    [ -n "$HOST_ID" ] || fail "the host window gave no id"
}

start_embedded() {
    "$OUT/bin/pelmira" exportar "$HOST_ID" >> "$OUT/pelmira.log" 2>&1 &
    PEL_PID=$!
    for ((i = 0; i < 100; i++)); do
        MAIN=$(xwininfo -tree -id "0x$HOST_ID" 2>/dev/null |
               grep -E '"Exportar e importar datos entre Horvex e ITACA( — Pelmira)?"' | awk '{print $1}')
        [ -n "$MAIN" ] && break
        sleep 0.1
    done
    [ -n "$MAIN" ] || fail "pelmira is not a child of the host window"
    sleep 0.5
}

# "Salir" (BClose, 256,32 on the bottom panel at 0,168) ends the stand-alone program.
close_main() {
    click_in "$MAIN" 300 212
    wait_exit "Salir"
}

wait_exit() { # what
    for ((i = 0; i < 40; i++)); do
        kill -0 "$PEL_PID" 2>/dev/null || return 0
        sleep 0.05
    done
    fail "$1: pelmira is still running"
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
"$OUT/bin/pelmira" >> "$OUT/pelmira.log" 2>&1 &
PEL_PID=$!
MAIN=$(wait_window "Exportar e importar datos entre Horvex e ITACA") || fail "no window"
sleep 0.5
click_in "$MAIN" 140 132
export_sample
import -window root "$OUT/export-box.png"
shows "$OUT/export-box.png" "$BOX" "Proceso finalizado" \
    "El informe de esta transformación tiene 3674 avisos" "Ver informe" ||
    fail "the message does not give the report's count and button: $(cat "$OUT/read.txt")"
echo "export: the message offers the report of 3674 notices"

open_report "Informe de la exportación"
import -window root "$OUT/export-report-folded.png"
# (OCR reads the digit 0 after capitals as an O now and then: the file below is checked whole.)
shows "$OUT/export-report-folded.png" "$REPORT" \
    "254 líneas de horario sin aula: los códigos LABORATORI" \
    "a LABORATORIO3 no caben en los 10 caracteres de AULAT" \
    "126 líneas de horario no llegan a Horvex" ||
    fail "no summary lines for the rooms and the lost lines: $(cat "$OUT/read.txt")"
echo "export: the report window shows the summary lines of the rooms and of the lost lines"
# The first line of the summary, unfolded (the first heading is the current item); then the
# first step of the details.
keys "$REPORT" Down Right
sleep 0.3
keys "$REPORT" Tab Right
sleep 0.5
import -window root "$OUT/export-report-unfolded.png"
shows "$OUT/export-report-unfolded.png" "$REPORT" "horario_grupo 1126: se descarta" ||
    fail "the unfolded summary line shows no event: $(cat "$OUT/read.txt")"
echo "export: a summary line unfolds into its events"

save_report "$OUT/informe-exportacion.html"
save_report "$OUT/informe-exportacion.txt"
for f in "$OUT/informe-exportacion.html" "$OUT/informe-exportacion.txt"; do
    grep -q "254 líneas de horario sin aula: los códigos LABORATORIO0 a LABORATORIO3 no caben en los 10 caracteres de AULAT" "$f" ||
        fail "$f: no line for the rooms"
    grep -q "126 líneas de horario no llegan a Horvex" "$f" || fail "$f: no line for the lost lines"
done
head -c 15 "$OUT/informe-exportacion.html" | grep -q '<!DOCTYPE html>' || fail "not an HTML page"
grep -q '<details>' "$OUT/informe-exportacion.html" || fail "HTML without folded details"
[ "$(head -1 "$OUT/informe-exportacion.txt")" = "Informe de la exportación" ] ||
    fail "text report: $(head -1 "$OUT/informe-exportacion.txt")"
grep -q '^Total: 3674 avisos.$' "$OUT/informe-exportacion.txt" || fail "text report without its total"
echo "export: the report saved as HTML and as text"

keys "$REPORT" alt+c
sleep 0.5
xwininfo -id "$BOX" 2>/dev/null | grep -q 'IsViewable' || fail "the message closed with the report"
keys "$BOX" Return
sleep 0.5
kill -0 "$PEL_PID" 2>/dev/null || fail "the stand-alone window closed after the run"
click_in "$MAIN" 140 132
wait_window "Archivo XML" 10 > /dev/null && fail "BExportar still enabled after a completed run"
close_main
[ -f "$OUT/bin/Horvex.ini" ] && fail "stand-alone wrote Horvex.ini"
echo "stand-alone export: ok"

# --- stand-alone import of a SOLUC.DBF saved in UTF-8 -----------------------------------------
python3 "$SOLUC_UTF8" "$SOLUC" "$HTEMP/SOLUC.DBF" || fail "no UTF-8 SOLUC"
"$OUT/bin/pelmira" >> "$OUT/pelmira.log" 2>&1 &
PEL_PID=$!
MAIN=$(wait_window "Exportar e importar datos entre Horvex e ITACA") || fail "no window"
sleep 0.5
click_in "$MAIN" 456 132
REMINDER=$(wait_window "Pelmira") || fail "no reminder"
keys "$REMINDER" Return
answer_file_dialog "$OUT/school/ies-ejemplo.xml"
CHOOSER=$(wait_window "Plantillas Horarias") || fail "no chooser (import)"
sleep 0.5
keys "$CHOOSER" Return
BOX=$(wait_window "Pelmira") || fail "no final message (import)"
sleep 0.5
import -window root "$OUT/import-box.png"
open_report "Informe de la importación"
import -window root "$OUT/import-report.png"
shows "$OUT/import-report.png" "$REPORT" "13 líneas de ocupación no llegan a ITACA" \
    "244 líneas de horario llegan a ITACA sin profesor" ||
    fail "no summary lines for the dropped records and the lines without teacher: $(cat "$OUT/read.txt")"
save_report "$OUT/informe-importacion.txt"
grep -q "13 líneas de ocupación no llegan a ITACA: los profesores" "$OUT/informe-importacion.txt" ||
    fail "saved import report: no line for the dropped records"
grep -q "244 líneas de horario llegan a ITACA sin profesor" "$OUT/informe-importacion.txt" ||
    fail "saved import report: no line for the lines without teacher"
grep -q "38 líneas de horario no llegan a ITACA porque Horvex no las ha colocado" \
    "$OUT/informe-importacion.txt" || fail "saved import report: no line for the unplaced records"
keys "$REPORT" Escape
sleep 0.5
keys "$BOX" Return
sleep 0.5
[ -f "$OUT/school/ResultadoHorvexies-ejemplo.xml" ] || fail "no result document"
close_main
echo "stand-alone import with a UTF-8 SOLUC.DBF: ok"

# --- nothing to report: the plain message -----------------------------------------------------
cp "$EMPTY_SOLUC" "$HTEMP/SOLUC.DBF"
"$OUT/bin/pelmira" >> "$OUT/pelmira.log" 2>&1 &
PEL_PID=$!
MAIN=$(wait_window "Exportar e importar datos entre Horvex e ITACA") || fail "no window"
sleep 0.5
click_in "$MAIN" 456 132
REMINDER=$(wait_window "Pelmira") || fail "no reminder"
keys "$REMINDER" Return
answer_file_dialog "$OUT/school/ies-ejemplo.xml"
CHOOSER=$(wait_window "Plantillas Horarias") || fail "no chooser (empty import)"
sleep 0.5
keys "$CHOOSER" Return
BOX=$(wait_window "Pelmira") || fail "no final message (empty import)"
sleep 0.5
import -window root "$OUT/plain-box.png"
shows "$OUT/plain-box.png" "$BOX" "Proceso finalizado" ||
    fail "the plain message does not read \"Proceso finalizado\""
grep -qi "informe\|avisos" "$OUT/read.txt" && fail "the plain message offers a report: $(cat "$OUT/read.txt")"
keys "$BOX" alt+v
wait_window "Informe de la importación" 10 > /dev/null && fail "a report opened from the plain message"
keys "$BOX" Return
sleep 0.5
close_main
echo "nothing to report: the plain message"

# --- embedded export ------------------------------------------------------------------------
rm -f "$OUT/bin/Horvex.ini"
start_host
start_embedded
click_in "$MAIN" 140 132
export_sample
import -window root "$OUT/embedded-box.png"
open_report "Informe de la exportación"
import -window root "$OUT/embedded-report.png"
shows "$OUT/embedded-report.png" "$REPORT" "254 líneas de horario sin aula" ||
    fail "embedded: no summary line for the rooms"
save_report "$OUT/informe-embebido.html"
grep -q "254 líneas de horario sin aula" "$OUT/informe-embebido.html" ||
    fail "embedded: the saved report has no line for the rooms"
keys "$REPORT" alt+c
sleep 0.5
kill -0 "$PEL_PID" 2>/dev/null || fail "embedded: the window closed before the message"
keys "$BOX" Return
wait_exit "embedded export"
grep -q '^Transformado=1' "$OUT/bin/Horvex.ini" ||
    fail "embedded: Horvex.ini: $(cat "$OUT/bin/Horvex.ini" 2>/dev/null)"
kill "$HOST_PID" 2>/dev/null
wait "$HOST_PID" 2>/dev/null
echo "embedded export: report read and saved, Transformado=1"

# --- the host goes away while the report is open ----------------------------------------------
rm -f "$OUT/bin/Horvex.ini"
start_host
start_embedded
click_in "$MAIN" 140 132
export_sample
open_report "Informe de la exportación"
start=$(date +%s%N)
kill "$HOST_PID"
wait "$HOST_PID" 2>/dev/null
HOST_PID=
wait_exit "host gone during the report"
echo "host gone during the report: pelmira ended $((($(date +%s%N) - start) / 1000000)) ms after"
grep -q '^Transformado=1' "$OUT/bin/Horvex.ini" ||
    fail "host gone during the report: Horvex.ini: $(cat "$OUT/bin/Horvex.ini" 2>/dev/null)"

grep -v 'XDG_RUNTIME_DIR' "$OUT/pelmira.log" > "$OUT/warnings.txt"
[ -s "$OUT/warnings.txt" ] && fail "the program logged: $(head -5 "$OUT/warnings.txt")"
echo "PASS"
