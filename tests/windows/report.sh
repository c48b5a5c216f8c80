# The report of a run, read from the message that ends it, for pelmira.exe under Wine. Sourced by
# run.sh after its embedded runs: it uses run.sh's prefix, its programs and its helpers (check,
# bad, ok, wait_window, wait_file, start_host, host_command, click_for, click_screen_for,
# answer_file_dialog, wait_exit, standalone_client, standalone_drawn).
#   - embedded export of the sample school (its first template, "No", "Si"): the message offers
#     "Ver informe", the report opens, is saved as HTML with the line of the LABORATORIO rooms,
#     and after the message the window closes itself with Transformado=1;
#   - stand-alone import of a SOLUC.DBF saved in UTF-8: the saved report tells the duty lines that
#     do not reach ITACA and the timetable lines that reach it without a teacher;
#   - an import with nothing to report shows the plain message, which opens no report.
# Every step waits for what it needs (a window shown, holding the keyboard focus, gone; a file
# written), with bounds generous enough for a busy machine.

REPORT_TOOLS=$(dirname "$0")/..
SAMPLE_XML='C:\datos\ejemplo\centro.xml'

# The keys $2... to window $1, once it holds the keyboard focus.
report_keys() {
    local w=$1
    shift
    x11_focus "$w" || return 1
    xdotool key --delay 120 "$@"
}

# The keys $2... to window $1, which they close: waits until it is gone, so that a later search
# does not find it again.
report_close() {
    report_keys "$@" && x11_wait_gone "$1"
}

# Saves the report open in window $1 through its save dialog as the Windows path $2, the file $3
# here; says what went wrong.
report_save() {
    local dlg
    report_keys "$1" alt+g || { echo "the report does not take the keyboard focus"; return 1; }
    dlg=$(wait_window "Guardar el informe") || { echo "no save dialog"; return 1; }
    x11_focus "$dlg" || { echo "the save dialog does not take the keyboard focus"; return 1; }
    xdotool key ctrl+a
    xdotool type --delay 20 "$2"
    xdotool key Return
    x11_wait_gone "$dlg" || { echo "the save dialog stayed open"; return 1; }
    # Written whole under another name and then renamed: once there, the file is complete.
    wait_file "$3" || { echo "no file $2"; return 1; }
}

# From the host's BExportar up to the message that ends the run: the sample school, its first
# template, "No" to the first question, "Si" to the second. Sets BOX; says what went wrong.
report_export() {
    local chooser question
    click_for 140 132 "Archivo XML" >/dev/null || { echo "BExportar opened no file dialog"; return 1; }
    answer_file_dialog "$SAMPLE_XML" || { echo "the file dialog took no file"; return 1; }
    chooser=$(wait_window "Plantillas Horarias") || { echo "no chooser"; return 1; }
    report_close "$chooser" Return || { echo "the chooser stayed open"; return 1; }
    question=$(wait_window "Confirmación") || { echo "no first question"; return 1; }
    report_close "$question" alt+n || { echo "the first question stayed open"; return 1; }
    question=$(wait_window "Confirmación") || { echo "no second question"; return 1; }
    report_close "$question" Return || { echo "the second question stayed open"; return 1; }
    BOX=$(wait_window "Pelmira") || { echo "no final message"; return 1; }
}

# --- embedded export, the report read and saved ----------------------------------------------
rm -rf "$HTEMP" "$INI" "$C/datos/informe-exportacion.html"
mkdir -p "$HTEMP"
if start_host exportar; then
    if report_export >"$OUT/report-why.txt"; then
        import -window root "$OUT/report-embedded-box.png"
        report_keys "$BOX" alt+v
        if REPORT=$(wait_window "Informe de la exportación"); then
            import -window root "$OUT/report-embedded-window.png"
            report_save "$REPORT" 'C:\datos\informe-exportacion.html' \
                "$C/datos/informe-exportacion.html" >"$OUT/report-why.txt" ||
                bad "embedded report: $(cat "$OUT/report-why.txt")"
            check "embedded report: saved as an HTML page" \
                grep -q '<!DOCTYPE html>' "$C/datos/informe-exportacion.html"
            check "embedded report: the line of the LABORATORIO rooms" \
                grep -q "Los códigos de aula LABORATORIO0 a LABORATORIO3 tienen más de 10 caracteres, y Horvex guarda solo 10: 254 clases llegan a Horvex sin aula" \
                "$C/datos/informe-exportacion.html"
            report_close "$REPORT" alt+c || bad "embedded report: Alt+C did not close it"
        else
            bad "embedded: \"Ver informe\" opened no report"
        fi
        check "embedded: the window stays until the message is closed" \
            bash -c "[ ! -s '$C/host/host-child-exit.txt' ]"
        check "embedded: the message stays when the report is closed" x11_shown "$BOX"
        report_keys "$BOX" Return
    else
        bad "embedded export with its report: $(cat "$OUT/report-why.txt")"
    fi
    wait_exit 600
    check "embedded export with its report: Pelmira closed itself" [ -s "$C/host/host-child-exit.txt" ]
    check "embedded export with its report: Horvex.ini holds Transformado=1" \
        grep -q '^Transformado=1' "$INI"
    host_command close
    wait "$HOST_PID" 2>/dev/null
else
    bad "report: the host window did not come up: $(cat "$OUT/host-exportar.log")"
    kill "$HOST_PID" 2>/dev/null
fi

# A stand-alone import up to the message that ends it, with SOLUC.DBF from $1; sets BOX and
# PEL, says what went wrong. The tables are those of the export above.
report_import() {
    cp "$1" "$HTEMP/SOLUC.DBF"
    "$WINE" "C:\\Pelmira\\pelmira.exe" >"$OUT/report-import.log" 2>&1 &
    PEL=$!
    local main reminder chooser
    main=$(wait_window "Exportar e importar datos entre Horvex e ITACA") || { echo "no window"; return 1; }
    # BImportar (96,120 on the import panel at 316,0), once the window is drawn.
    standalone_client "$main"
    x11_wait_until 600 standalone_drawn "$SCREEN_X" "$SCREEN_Y" ||
        { echo "the window is not drawn"; return 1; }
    reminder=$(click_screen_for "$((SCREEN_X + 456))" "$((SCREEN_Y + 132))" "Pelmira") ||
        { echo "BImportar showed no reminder"; return 1; }
    report_close "$reminder" Return || { echo "the reminder stayed open"; return 1; }
    answer_file_dialog "$SAMPLE_XML" || { echo "the file dialog took no file"; return 1; }
    chooser=$(wait_window "Plantillas Horarias") || { echo "no chooser"; return 1; }
    report_close "$chooser" Return || { echo "the chooser stayed open"; return 1; }
    BOX=$(wait_window "Pelmira") || { echo "no final message"; return 1; }
}

# Closes the message (if it is still open) and the program.
report_end() {
    x11_shown "$BOX" && report_close "$BOX" Return
    kill "$PEL" 2>/dev/null
    wait "$PEL" 2>/dev/null
    wineserver -k 2>/dev/null
}

# --- stand-alone import of a SOLUC.DBF saved in UTF-8 ------------------------------------------
rm -f "$C/datos/informe-importacion.txt"
python3 "$REPORT_TOOLS/app/soluc_utf8.py" "$SAMPLES/SOLUC.DBF" "$OUT/soluc-utf8.dbf"
if report_import "$OUT/soluc-utf8.dbf" >"$OUT/report-why.txt"; then
    import -window root "$OUT/report-import-box.png"
    report_keys "$BOX" alt+v
    if REPORT=$(wait_window "Informe de la importación"); then
        import -window root "$OUT/report-import-window.png"
        report_save "$REPORT" 'C:\datos\informe-importacion.txt' "$C/datos/informe-importacion.txt" \
            >"$OUT/report-why.txt" || bad "import report: $(cat "$OUT/report-why.txt")"
        check "import report: the duty lines that do not reach ITACA" \
            grep -q "13 líneas de ocupación no llegan a ITACA: los profesores" \
            "$C/datos/informe-importacion.txt"
        check "import report: the timetable lines without a teacher" \
            grep -q "244 líneas de horario llegan a ITACA sin profesor" \
            "$C/datos/informe-importacion.txt"
        report_close "$REPORT" alt+c || bad "import report: Alt+C did not close it"
    else
        bad "import: \"Ver informe\" opened no report"
    fi
    report_end
else
    bad "import with a UTF-8 SOLUC.DBF: $(cat "$OUT/report-why.txt")"
    kill "$PEL" 2>/dev/null
    wineserver -k 2>/dev/null
fi

# --- nothing to report: the plain message --------------------------------------------------------
# Alt+V, then Return: the message takes its keys in their order, so once it is gone a report that
# Alt+V opened would be there.
if report_import "$REPORT_TOOLS/import/data/soluc_empty.dbf" >"$OUT/report-why.txt"; then
    import -window root "$OUT/report-plain-box.png"
    report_keys "$BOX" alt+v
    if wait_window "Informe de la importación" 20 >/dev/null; then
        bad "nothing to report: a report opened from the plain message"
    elif ! report_close "$BOX" Return; then
        bad "nothing to report: the plain message stayed open after Return"
    elif wait_window "Informe de la importación" 1 >/dev/null; then
        bad "nothing to report: a report opened from the plain message"
    else
        ok "nothing to report: the plain message opens no report"
    fi
    report_end
else
    bad "import with nothing to report: $(cat "$OUT/report-why.txt")"
    kill "$PEL" 2>/dev/null
    wineserver -k 2>/dev/null
fi
