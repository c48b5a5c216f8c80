# The report of a run, read from the message that ends it, for pelmira.exe under Wine. Sourced by
# run.sh after its embedded runs: it uses run.sh's prefix, its programs and its helpers (check,
# bad, wait_window, start_host, host_command, click_at, answer_file_dialog, wait_exit, wait_file).
#   - embedded export of the sample school (its first template, "No", "Si"): the message offers
#     "Ver informe", the report opens, is saved as HTML with the line of the LABORATORIO rooms,
#     and after the message the window closes itself with Transformado=1;
#   - stand-alone import of a SOLUC.DBF saved in UTF-8: the saved report tells the duty lines that
#     do not reach ITACA and the timetable lines that reach it without a teacher;
#   - an import with nothing to report shows the plain message, which opens no report.

REPORT_TOOLS=$(dirname "$0")/..
SAMPLE_XML='C:\datos\ejemplo\centro.xml'

# The keys $2... to window $1.
report_keys() {
    local w=$1
    shift
    xdotool windowfocus --sync "$w" 2>/dev/null
    xdotool key --delay 120 "$@"
}

# Saves the report open in window $1 through its save dialog as the Windows path $2.
report_save() {
    report_keys "$1" alt+g
    local dlg
    dlg=$(wait_window "Guardar el informe") || return 1
    sleep 0.7
    xdotool windowfocus --sync "$dlg" 2>/dev/null
    xdotool key ctrl+a
    xdotool type --delay 20 "$2"
    xdotool key Return
    sleep 1
}

# --- embedded export, the report read and saved ----------------------------------------------
rm -rf "$HTEMP" "$INI" "$C/datos/informe-exportacion.html"
mkdir -p "$HTEMP"
if start_host exportar; then
    click_at 140 132
    answer_file_dialog "$SAMPLE_XML"
    if CHOOSER=$(wait_window "Plantillas Horarias"); then
        sleep 0.7
        report_keys "$CHOOSER" Return
        Q=$(wait_window "Confirmación") && { sleep 0.5; report_keys "$Q" alt+n; }
        sleep 0.7
        Q=$(wait_window "Confirmación") && { sleep 0.5; report_keys "$Q" Return; }
    fi
    if BOX=$(wait_window "Pelmira"); then
        sleep 0.7
        import -window root "$OUT/report-embedded-box.png"
        report_keys "$BOX" alt+v
        if REPORT=$(wait_window "Informe de la exportación"); then
            sleep 1
            import -window root "$OUT/report-embedded-window.png"
            report_save "$REPORT" 'C:\datos\informe-exportacion.html'
            check "embedded report: saved as an HTML page" \
                grep -q '<!DOCTYPE html>' "$C/datos/informe-exportacion.html"
            check "embedded report: the line of the LABORATORIO rooms" \
                grep -q "254 líneas de horario sin aula: los códigos LABORATORIO0 a LABORATORIO3 no caben en los 10 caracteres de AULAT" \
                "$C/datos/informe-exportacion.html"
            report_keys "$REPORT" alt+c
            sleep 0.7
        else
            bad "embedded: \"Ver informe\" opened no report"
        fi
        check "embedded: the window stays until the message is closed" \
            bash -c "[ ! -s '$C/host/host-child-exit.txt' ]"
        report_keys "$BOX" Return
    else
        bad "embedded: no final message"
    fi
    wait_exit 100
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
# PEL. The tables are those of the export above.
report_import() {
    cp "$1" "$HTEMP/SOLUC.DBF"
    "$WINE" "C:\\Pelmira\\pelmira.exe" >"$OUT/report-import.log" 2>&1 &
    PEL=$!
    local main mw mh border reminder chooser
    main=$(wait_window "Exportar e importar datos entre Horvex e ITACA" 300) || return 1
    sleep 1
    read -r mw mh < <(xwininfo -id "$main" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
    border=$(((mw - 632) / 2))
    xdotool mousemove --window "$main" "$((border + 456))" "$((mh - 266 - border + 132))" \
        sleep 0.2 click 1
    reminder=$(wait_window "Pelmira") || return 1
    sleep 0.5
    report_keys "$reminder" Return
    answer_file_dialog "$SAMPLE_XML" || return 1
    chooser=$(wait_window "Plantillas Horarias") || return 1
    sleep 0.7
    report_keys "$chooser" Return
    BOX=$(wait_window "Pelmira") || return 1
    sleep 0.7
}

report_end() {
    report_keys "$BOX" Return
    sleep 1
    kill "$PEL" 2>/dev/null
    wait "$PEL" 2>/dev/null
    wineserver -k 2>/dev/null
}

# --- stand-alone import of a SOLUC.DBF saved in UTF-8 ------------------------------------------
rm -f "$C/datos/informe-importacion.txt"
python3 "$REPORT_TOOLS/app/soluc_utf8.py" "$SAMPLES/SOLUC.DBF" "$OUT/soluc-utf8.dbf"
if report_import "$OUT/soluc-utf8.dbf"; then
    import -window root "$OUT/report-import-box.png"
    report_keys "$BOX" alt+v
    if REPORT=$(wait_window "Informe de la importación"); then
        sleep 1
        import -window root "$OUT/report-import-window.png"
        report_save "$REPORT" 'C:\datos\informe-importacion.txt'
        check "import report: the duty lines that do not reach ITACA" \
            grep -q "13 líneas de ocupación no llegan a ITACA: los profesores" \
            "$C/datos/informe-importacion.txt"
        check "import report: the timetable lines without a teacher" \
            grep -q "244 líneas de horario llegan a ITACA sin profesor" \
            "$C/datos/informe-importacion.txt"
        report_keys "$REPORT" alt+c
        sleep 0.7
    else
        bad "import: \"Ver informe\" opened no report"
    fi
    report_end
else
    bad "import with a UTF-8 SOLUC.DBF: no final message"
    kill "$PEL" 2>/dev/null
fi

# --- nothing to report: the plain message --------------------------------------------------------
if report_import "$REPORT_TOOLS/import/data/soluc_empty.dbf"; then
    import -window root "$OUT/report-plain-box.png"
    report_keys "$BOX" alt+v
    if wait_window "Informe de la importación" 20 >/dev/null; then
        bad "nothing to report: a report opened from the plain message"
    else
        ok "nothing to report: the plain message opens no report"
    fi
    report_end
else
    bad "import with nothing to report: no final message"
    kill "$PEL" 2>/dev/null
fi
