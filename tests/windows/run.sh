#!/bin/bash
# The Windows build under Wine, in a Wine prefix made for the run:
#   - pelmira-cli.exe exports and imports the sample school and the test school into C:\HTEMP,
#     and every table and result document equals the Linux build's byte for byte (the time
#     stamp aside);
#   - a table held without sharing (as Horvex holds it) stops the export with "en uso" and no
#     table changes; two runs on one folder at once do not mix their tables;
#   - with accented names (C:\datos\año\horario Ñ.xml, C:\HTEMP\Çurso) export, check, import and
#     dump say and write what the Linux build does on the same names;
#   - pelmira.exe started by a host window with its HWND lies at 0,0 of the host's client area
#     (under Wine as a window the host owns, its panel seen there in a screenshot, following the
#     host when it moves), is driven through a whole export (the file dialog given an accented
#     name), closes itself and leaves Transformado=1; a host that closes during the chooser ends
#     it with Transformado=0 and no table written; a stand-alone start writes nothing;
#   - F1 hands ITACA.chm and the focused control's context number to HtmlHelpA; the result's
#     fecha_exportacion follows the prefix's locale;
#   - the installer installs silently, the installed programs run, the uninstaller removes them;
#     it makes Horvex.ini writable for users, so that with the installed folder closed to new
#     files (as Program Files is to a user without administrator rights) a run still writes it;
#   - at 200 % (scaled.sh), the export's windows fit a 1920x1080 screen and the keyboard drives it.
#
# usage: run.sh LINUX_PELMIRA_CLI WINDOWS_BUILD_DIR DIST_DIR SAMPLES_DIR TEST_SCHOOL OUTPUT_DIR
set -u

source "$(dirname "$0")/../support/x11.sh"
[ "${1:-}" = --inside ] || x11_start "$0" "$@"
shift
x11_wait_server
LINUX_CLI=$(realpath "$1")
WINBUILD=$(realpath "$2")
DIST=$(realpath "$3")
SAMPLES=$(realpath "$4")
ESCUELA=$(realpath "$5")
OUT=$6

rm -rf "$OUT"
mkdir -p "$OUT"
OUT=$(realpath "$OUT")

export WINEPREFIX=$OUT/prefix
export WINEDEBUG=-all
# No Mono or Gecko installer prompts in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8
WINE=${WINE:-wine}
C=$WINEPREFIX/drive_c
HTEMP=$C/HTEMP

passed=0
failed=0
ok() {
    echo "ok: $*"
    passed=$((passed + 1))
}
bad() {
    echo "FAIL: $*"
    failed=$((failed + 1))
    import -window root "$OUT/failure-$failed.png" 2>/dev/null
}
check() { # description command...
    local what=$1
    shift
    if "$@"; then ok "$what"; else bad "$what"; fi
}

# Runs a Windows program to its end; its exit status is the program's.
win() {
    "$WINE" "$@"
}

# Qt on Windows shows the application's name after a window's own title ("... - Pelmira"), unless
# the title is that name. The bounds are generous (60 seconds by default): Wine on a busy machine
# is slow.
wait_window() { # regex [tenths]: prints the id of a visible window whose whole name matches
    x11_wait_window "^($1)( - Pelmira)?\$" "${2:-600}"
}

wait_file() { # file [tenths]: waits until the file is there and not empty
    x11_wait_until "${2:-600}" test -s "$1"
}

# Waits up to $1 tenths of a second until process $2 has ended.
wait_gone() { # tenths pid
    x11_wait_until "$1" bash -c '! kill -0 "$1" 2>/dev/null' _ "$2"
}

# --- the prefix ------------------------------------------------------------------------------
echo "Preparando el prefijo de Wine en $WINEPREFIX"
"$WINE" wineboot --init >"$OUT/wineboot.log" 2>&1
wineserver -w
# Xvfb has no window manager. Wine's windows are then its own to draw, frame included: left to a
# window manager that is not there, every hidden window would wait two seconds for it to answer.
"$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$OUT/wineboot.log" 2>&1
wineserver -w
# Wine's own Tahoma, or accented capitals are drawn wrong.
mkdir -p "$C/windows/Fonts"
cp /usr/share/wine/fonts/tahoma*.ttf "$C/windows/Fonts/" 2>/dev/null
mkdir -p "$HTEMP" "$C/datos"

# The programs, run from a copy of the distribution folder inside the prefix.
APP=$C/Pelmira
cp -r "$DIST" "$APP"
cp "$WINBUILD/tests/windows/host.exe" "$WINBUILD/tests/windows/holdfile.exe" "$C/"

# --- same results as Linux -------------------------------------------------------------------
tables=(ASIGNOMT PROFT AULAT CURSOST GRUPOST ASIGT DIASHORAST)

# Compares the work tables of two folders; prints the first difference.
same_tables() {
    local a=$1 b=$2 t
    for t in "${tables[@]}"; do
        if ! cmp -s "$a/$t.DBF" "$b/$t.DBF"; then
            echo "  $t.DBF differs"
            return 1
        fi
    done
}

# A result document without its time stamp.
without_stamp() {
    sed -E 's/fecha_exportacion="[^"]*"/fecha_exportacion=""/' "$1"
}

roundtrip() { # name xml template group-answer prune-answer soluc ("-": the chooser's proposal)
    local name=$1 xml=$2 group=$4 prune=$5 soluc=$6 template=()
    [ "$3" != - ] && template=(--template "$3")
    local lin=$OUT/linux-$name
    mkdir -p "$lin/work" "$lin/doc"
    cp "$xml" "$lin/doc/centro.xml"
    "$LINUX_CLI" export "$lin/doc/centro.xml" --workdir "$lin/work" "${template[@]}" \
        --group-question "$group" --prune-question "$prune" >"$lin/export.log" 2>&1
    local lstatus=$?

    rm -rf "$HTEMP" "$C/datos/$name"
    mkdir -p "$HTEMP" "$C/datos/$name"
    cp "$xml" "$C/datos/$name/centro.xml"
    win "$APP/pelmira-cli.exe" export "C:\\datos\\$name\\centro.xml" "${template[@]}" \
        --group-question "$group" --prune-question "$prune" >"$OUT/win-$name-export.log" 2>&1
    local wstatus=$?
    check "$name: export status $wstatus equals Linux's $lstatus" [ "$wstatus" = "$lstatus" ]
    check "$name: every table equals Linux's" same_tables "$lin/work" "$HTEMP"

    cp "$soluc" "$lin/work/SOLUC.DBF"
    cp "$soluc" "$HTEMP/SOLUC.DBF"
    "$LINUX_CLI" import "$lin/doc/centro.xml" --workdir "$lin/work" >"$lin/import.log" 2>&1
    lstatus=$?
    win "$APP/pelmira-cli.exe" import "C:\\datos\\$name\\centro.xml" >"$OUT/win-$name-import.log" 2>&1
    wstatus=$?
    check "$name: import status $wstatus equals Linux's $lstatus" [ "$wstatus" = "$lstatus" ]
    local lres=$lin/doc/ResultadoHorvexcentro.xml wres=$C/datos/$name/ResultadoHorvexcentro.xml
    check "$name: result document equals Linux's (time stamp aside)" \
        cmp -s <(without_stamp "$lres") <(without_stamp "$wres")
}

roundtrip ejemplo "$SAMPLES/ies-ejemplo.xml" HOR-M no si "$SAMPLES/SOLUC.DBF"
roundtrip escuela "$ESCUELA" - si si "$SAMPLES/SOLUC.DBF"

# --- accented names -------------------------------------------------------------------------------
# The names of a Spanish or Valencian school: the document C:\datos\año\horario Ñ.xml, the work
# folder C:\HTEMP\Çurso, the result ResultadoHorvexhorario Ñ.xml. Every command gives what the
# Linux build gives on the same names.
accented_names() {
    local lin=$OUT/linux-acentos lxml lwork wdir=$C/datos/año wwork=$HTEMP/Çurso
    lxml="$lin/año/horario Ñ.xml"
    lwork="$lin/Çurso"
    local wxml='C:\datos\año\horario Ñ.xml' wworkdir='C:\HTEMP\Çurso'
    local answers=(--template HOR-M --group-question no --prune-question si)
    rm -rf "$lin" "$wdir" "$wwork"
    mkdir -p "$lin/año" "$lwork" "$wdir" "$wwork"
    cp "$SAMPLES/ies-ejemplo.xml" "$lxml"
    cp "$SAMPLES/ies-ejemplo.xml" "$wdir/horario Ñ.xml"
    local lstatus wstatus t mode dumps=0
    both() { # name command arguments (Linux) -- arguments (Windows): both outputs and statuses
        local name=$1 command=$2 largs=() wargs=()
        shift 2
        while [ "$1" != -- ]; do largs+=("$1"); shift; done
        shift
        wargs=("$@")
        "$LINUX_CLI" "$command" "${largs[@]}" >"$lin/$name.out" 2>&1
        lstatus=$?
        win "$APP/pelmira-cli.exe" "$command" "${wargs[@]}" >"$OUT/win-acentos-$name.out" 2>&1
        wstatus=$?
    }
    same_output() { cmp -s "$lin/$1.out" "$OUT/win-acentos-$1.out"; }

    both export export "$lxml" --workdir "$lwork" "${answers[@]}" -- \
        "$wxml" --workdir "$wworkdir" "${answers[@]}"
    check "accented names: export status $wstatus equals Linux's $lstatus" [ "$wstatus" = "$lstatus" ]
    check "accented names: export says what Linux says" same_output export
    check "accented names: every table in C:\\HTEMP\\Çurso equals Linux's" same_tables "$lwork" "$wwork"

    both check check "$lxml" "${answers[@]}" -- "$wxml" "${answers[@]}"
    # The report's head names the file as each system writes its path, and the time it was made:
    # those two lines aside, the reports are the same.
    check "accented names: check ($wstatus) reports what Linux reports ($lstatus)" \
        bash -c "[ $wstatus = $lstatus ] && cmp -s \
            <(grep -v -e '^Archivo de ITACA: ' -e '^Fecha: ' '$lin/check.out') \
            <(grep -v -e '^Archivo de ITACA: ' -e '^Fecha: ' '$OUT/win-acentos-check.out')"
    check "accented names: the check's report names the file as given" \
        grep -qF "Archivo de ITACA: $wxml" "$OUT/win-acentos-check.out"

    cp "$SAMPLES/SOLUC.DBF" "$lwork/SOLUC.DBF"
    cp "$SAMPLES/SOLUC.DBF" "$wwork/SOLUC.DBF"
    both import import "$lxml" --workdir "$lwork" -- "$wxml" --workdir "$wworkdir"
    check "accented names: import status $wstatus equals Linux's $lstatus" [ "$wstatus" = "$lstatus" ]
    check "accented names: import says what Linux says" same_output import
    local wres="$wdir/ResultadoHorvexhorario Ñ.xml"
    check "accented names: ResultadoHorvexhorario Ñ.xml beside the document" [ -s "$wres" ]
    check "accented names: the result equals Linux's (time stamp aside)" \
        cmp -s <(without_stamp "$lin/año/ResultadoHorvexhorario Ñ.xml") <(without_stamp "$wres")

    # The plain listing starts with the table's path on its own system: the rest is compared.
    for t in PROFT ASIGT; do
        for mode in plain csv; do
            local opt=()
            [ "$mode" = csv ] && opt=(--csv)
            both "dump-$t-$mode" dump "$lwork/$t.DBF" "${opt[@]}" -- "$wworkdir\\$t.DBF" "${opt[@]}"
            if [ "$mode" = plain ]; then
                sed -i 1d "$lin/dump-$t-$mode.out" "$OUT/win-acentos-dump-$t-$mode.out"
            fi
            if [ "$wstatus" != 0 ] || ! same_output "dump-$t-$mode"; then
                echo "  dump $t.DBF ($mode): status $wstatus, or the listing differs"
                dumps=1
            fi
        done
    done
    check "accented names: dump lists the tables as Linux does" [ "$dumps" = 0 ]
    check "accented names: dump names the table by its accented path" \
        grep -qx 'Tabla: C:\\HTEMP\\Çurso\\PROFT.DBF' <(win "$APP/pelmira-cli.exe" dump "$wworkdir\\PROFT.DBF")
}
accented_names

# --- the system's date and time formats --------------------------------------------------------
# fecha_exportacion is the short date and the long time of the user's locale, which Wine takes
# from the environment: day first for Spain, month first for the United States.
stamp_of() {
    sed -nE 's/.*fecha_exportacion="([^"]*)".*/\1/p' "$1" | head -1
}
for locale in es_ES.UTF-8 en_US.UTF-8; do
    cp "$SAMPLES/SOLUC.DBF" "$HTEMP/SOLUC.DBF"
    env LC_ALL=$locale LANG=$locale "$WINE" "$APP/pelmira-cli.exe" import "C:\\datos\\escuela\\centro.xml" \
        >"$OUT/win-date-$locale.log" 2>&1
    stamp=$(stamp_of "$C/datos/escuela/ResultadoHorvexcentro.xml")
    echo "  $locale: fecha_exportacion=\"$stamp\""
    case $locale in
    es_*) want=$(date +%d/%m/%Y) ;;
    en_*) want=$(date +%-m/%-d/%Y) ;;
    esac
    check "fecha_exportacion in $locale starts with $want" [ "${stamp%% *}" = "$want" ]
done

# --- share modes ---------------------------------------------------------------------------------
# A table held by another program without sharing, as Horvex holds it: the run stops with "en
# uso" at the step that needs it. What the steps before wrote stays (nothing done is undone, as on
# Linux); the held table and those of the later steps keep the previous school's content.
rm -rf "$HTEMP"
mkdir -p "$HTEMP"
win "$APP/pelmira-cli.exe" export "C:\\datos\\ejemplo\\centro.xml" --template HOR-M \
    --group-question no --prune-question si >/dev/null 2>&1
for t in "${tables[@]}"; do cp "$HTEMP/$t.DBF" "$OUT/before-$t.DBF"; done
rm -f "$C/hold.held" "$C/hold.release"
"$WINE" "C:\\holdfile.exe" "C:\\HTEMP\\ASIGT.DBF" "C:\\hold" >"$OUT/holdfile.log" 2>&1 &
HOLD_PID=$!
if wait_file "$C/hold.held" 300 || [ -e "$C/hold.held" ]; then
    win "$APP/pelmira-cli.exe" export "C:\\datos\\escuela\\centro.xml" >"$OUT/win-held.log" 2>&1
    status=$?
    touch "$C/hold.release"
    wait "$HOLD_PID"
    check "held ASIGT.DBF: the export fails (status $status)" [ "$status" = 1 ]
    check "held ASIGT.DBF: the error names the table and says \"en uso\"" \
        grep -q "ASIGT.DBF.*en uso" "$OUT/win-held.log"
    kept=0
    for t in ASIGT DIASHORAST; do cmp -s "$OUT/before-$t.DBF" "$HTEMP/$t.DBF" || kept=1; done
    check "held ASIGT.DBF: the held table and the later ones are as they were" [ "$kept" = 0 ]
    rebuilt=0
    for t in ASIGNOMT PROFT AULAT CURSOST GRUPOST; do
        cmp -s "$OUT/linux-escuela/work/$t.DBF" "$HTEMP/$t.DBF" || rebuilt=1
    done
    check "held ASIGT.DBF: the steps before it wrote their tables as on Linux" [ "$rebuilt" = 0 ]
else
    kill "$HOLD_PID" 2>/dev/null
    bad "holdfile.exe did not hold the table: $(cat "$OUT/holdfile.log")"
fi

# Two runs on one folder at once: each completes or stops with "en uso", and the tables end as one
# run alone leaves them.
# The two runs differ in their language: Castilian names, or the Valencian ones by default.
alone() { # name [options] -> $OUT/alone-NAME holds the tables one run leaves alone
    local name=$1
    shift
    rm -rf "$HTEMP"
    mkdir -p "$HTEMP"
    win "$APP/pelmira-cli.exe" export "C:\\datos\\escuela\\centro.xml" "$@" >/dev/null 2>&1
    mkdir -p "$OUT/alone-$name"
    cp "$HTEMP"/*.DBF "$OUT/alone-$name/"
}
alone CASTELLANO --language CASTELLANO
alone VALENCIA
mixed=0
for round in 1 2 3; do
    "$WINE" "$APP/pelmira-cli.exe" export "C:\\datos\\escuela\\centro.xml" --language CASTELLANO \
        >"$OUT/race-$round-a.log" 2>&1 &
    A=$!
    "$WINE" "$APP/pelmira-cli.exe" export "C:\\datos\\escuela\\centro.xml" \
        >"$OUT/race-$round-b.log" 2>&1 &
    B=$!
    wait "$A"
    sa=$?
    wait "$B"
    sb=$?
    for s in "$sa:$OUT/race-$round-a.log" "$sb:$OUT/race-$round-b.log"; do
        code=${s%%:*}
        log=${s#*:}
        if [ "$code" != 0 ] && ! grep -q "en uso" "$log"; then
            mixed=1
            echo "  round $round: status $code: $(head -3 "$log")"
        fi
    done
    if ! same_tables "$OUT/alone-CASTELLANO" "$HTEMP" >/dev/null &&
        ! same_tables "$OUT/alone-VALENCIA" "$HTEMP" >/dev/null; then
        mixed=1
        echo "  round $round: the tables are a mixture of both runs"
    fi
done
check "two runs on one folder: none mixes its tables with the other's" [ "$mixed" = 0 ]

# --- embedded by HWND ---------------------------------------------------------------------------
INI=$APP/Horvex.ini
host_command() { # command -> waits for the answer when it is "children"
    rm -f "$C/host/host-children.txt"
    echo "$1" >"$C/host/host-command.txt"
    [ "$1" = children ] && wait_file "$C/host/host-children.txt" 300
}
start_host() { # mode
    rm -rf "$C/host"
    mkdir -p "$C/host"
    "$WINE" "C:\\host.exe" "C:\\host" "C:\\Pelmira\\pelmira.exe" "$1" >"$OUT/host-$1.log" 2>&1 &
    HOST_PID=$!
    wait_file "$C/host/host-hwnd.txt" 600 || return 1
    HOST_WIN=$(wait_window "Horvex \\(prueba\\)") || return 1
    # Pelmira's window appears as a child of the host.
    x11_wait_until 600 embedded || return 1
    cp "$C/host/host-children.txt" "$OUT/host-children-$1.txt"
    read -r _ sx sy _ <"$C/host/host-children.txt"
    HOST_X=${sx#screen_x=}
    HOST_Y=${sy#screen_y=}
}
embedded() { # the host lists Pelmira's window among its children
    host_command children
    grep -q "Exportar e importar datos entre Horvex e ITACA" "$C/host/host-children.txt"
}
click_at() { # x y, relative to the host's client area
    xdotool mousemove "$((HOST_X + $1))" "$((HOST_Y + $2))" sleep 0.2 click 1
}
# Clicks at x,y of the screen until a window named $3 shows; prints its id. A click that comes
# before the window under it takes input is lost. It is repeated only after 20 seconds without the
# window it opens: a window that were only slow to come would take the next click itself.
click_screen_for() { # x y name
    local i id
    for ((i = 0; i < 3; i++)); do
        xdotool mousemove "$1" "$2" sleep 0.2 click 1
        id=$(wait_window "$3" 200) && { echo "$id"; return 0; }
    done
    return 1
}
# Clicks at x,y of the host's client area until a window named $3 shows, once Pelmira's panel is
# drawn there (up to 60 seconds); prints its id.
click_for() { # x y name
    x11_wait_until 600 panel_drawn "$HOST_X" "$HOST_Y"
    click_screen_for "$((HOST_X + $1))" "$((HOST_Y + $2))" "$3"
}
pixel() { # image x y: "R G B"
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- |
        sed -nE '2s/^[^(]*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/p'
}
near() { # "R G B" R G B: within 8 of each
    local got=($1)
    [ "${#got[@]}" = 3 ] || return 1
    local want=("$2" "$3" "$4") i d
    for i in 0 1 2; do
        d=$((got[i] - want[i]))
        [ "${d#-}" -le 8 ] || return 1
    done
}
panel_at() { # image x y: the export panel's colours down its left edge, its client area at x,y
    # The vertical gradient of the export panel (632x266): its start colour at the top, a quarter
    # of the way towards white, its end colour at the bottom. The host's own background is white.
    local top quarter bottom
    top=$(pixel "$1" "$(($2 + 4))" "$(($3 + 3))")
    quarter=$(pixel "$1" "$(($2 + 4))" "$(($3 + 66))")
    bottom=$(pixel "$1" "$(($2 + 4))" "$(($3 + 262))")
    echo "  panel at $2,$3: top $top, quarter $quarter, bottom $bottom"
    near "$top" 249 211 125 && near "$quarter" 251 233 190 && near "$bottom" 255 238 221
}
panel_drawn() { # x y: a screenshot now shows the export panel with its client area at x,y
    import -window root "$OUT/drawn.png" && panel_at "$OUT/drawn.png" "$1" "$2" >/dev/null
}
standalone_drawn() { # x y: the same for the stand-alone window, where the export panel ends at
    # 168 and the panel of Salir below it has a blue gradient of its own
    local top bottom below
    import -window root "$OUT/drawn.png" || return 1
    top=$(pixel "$OUT/drawn.png" "$(($1 + 4))" "$(($2 + 3))")
    bottom=$(pixel "$OUT/drawn.png" "$(($1 + 4))" "$(($2 + 164))")
    below=$(pixel "$OUT/drawn.png" "$(($1 + 4))" "$(($2 + 200))")
    near "$top" 249 211 125 && near "$bottom" 255 238 221 && near "$below" 203 230 254
}
# The client area (632x266) of Pelmira's stand-alone window $1: Wine draws the frame inside the X
# window, the client area at the bottom, centred between the side borders. Sets CLIENT_X and
# CLIENT_Y, its place in the window, and SCREEN_X and SCREEN_Y, its place on the screen.
standalone_client() {
    local x y w h border
    read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4}
        /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
    border=$(((w - 632) / 2))
    CLIENT_X=$border
    CLIENT_Y=$((h - 266 - border))
    SCREEN_X=$((x + CLIENT_X))
    SCREEN_Y=$((y + CLIENT_Y))
}
wait_exit() { # tenths: waits for the converter to end, as the host reports it
    wait_file "$C/host/host-child-exit.txt" "$1"
}
answer_file_dialog() { # path
    local dlg
    dlg=$(wait_window "Archivo XML") || return 1
    x11_focus "$dlg" || return 1
    xdotool type --delay 20 "$1"
    xdotool key Return
}

rm -rf "$HTEMP" "$INI"
mkdir -p "$HTEMP"
if start_host exportar; then
    line=$(grep "Exportar e importar datos entre Horvex e ITACA" "$OUT/host-children-exportar.txt" | head -1)
    echo "  $line"
    check "embedded: Pelmira's window lies at 0,0 of the host's client area" \
        grep -q "x=0 y=0 " <<<"$line"
    import -window root "$OUT/embedded-main.png"
    if click_for 140 132 "Archivo XML" >/dev/null && # BExportar
        answer_file_dialog 'C:\datos\escuela\centro.xml'; then
        CHOOSER=$(wait_window "Plantillas Horarias") && {
            import -window root "$OUT/embedded-chooser.png"
            x11_focus "$CHOOSER"
            # Continuar, the chooser's default button.
            xdotool key Return
        }
        # Every question (Si is the default) and the final message, until Pelmira ends: up to two
        # minutes. A box answered must be gone before the next one is looked for.
        step=0
        deadline=$(($(x11_now) + 120000))
        while [ ! -s "$C/host/host-child-exit.txt" ] && (($(x11_now) < deadline)); do
            BOX=$(wait_window "Confirmación|Pelmira" 10) || continue
            import -window root "$OUT/embedded-box-$step.png"
            x11_focus "$BOX"
            xdotool key Return
            x11_wait_gone "$BOX"
            step=$((step + 1))
        done
    fi
    wait_exit 300
    check "embedded export: Pelmira closed itself" [ -s "$C/host/host-child-exit.txt" ]
    check "embedded export: Horvex.ini holds Transformado=1" grep -q '^Transformado=1' "$INI"
    written=0
    for t in "${tables[@]}"; do [ -f "$HTEMP/$t.DBF" ] || written=1; done
    check "embedded export: every work table written" [ "$written" = 0 ]
    host_command close
    wait "$HOST_PID" 2>/dev/null
else
    bad "the host window did not come up with Pelmira inside: $(cat "$OUT/host-exportar.log")"
    kill "$HOST_PID" 2>/dev/null
fi

# --- the embedded panel, drawn --------------------------------------------------------------------
# Wine does not draw a child window of another process: there Pelmira's window lies over the host's
# client area as a window the host owns, and follows the host when it moves. A screenshot of the
# host shows the export panel's gradient in its client area, also after a move and after the host
# is activated; the file dialog opens an accented file, and the export by clicks leaves the tables
# Linux makes of the same school.
host_client() { # the host's client area, its clicks and Pelmira's window in it, from its answer
    host_command children
    read -r _ sx sy _ _ ck _ <"$C/host/host-children.txt"
    HOST_X=${sx#screen_x=}
    HOST_Y=${sy#screen_y=}
    HOST_CLICKS=${ck#clicks=}
    PELMIRA_LINE=$(grep "Exportar e importar datos entre Horvex e ITACA" "$C/host/host-children.txt" | head -1)
}
over_host() { # Pelmira's window is owned by the host, shown at 0,0 of its client area
    host_client
    grep -q "owner=.* x=0 y=0 .*visible=1" <<<"$PELMIRA_LINE"
}
# Screenshots of the host (shoot_host $1) until one shows the export panel in its client area, for
# up to 60 seconds; says what the last one shows.
panel_shot() { # name
    local deadline=$(($(x11_now) + 60000)) status
    while true; do
        host_client
        shoot_host "$1"
        panel_at "$OUT/$1.png" "$HOST_X" "$HOST_Y" >"$OUT/panel-colours.txt"
        status=$?
        ((status == 0 || $(x11_now) >= deadline)) && break
        sleep 0.5
    done
    cat "$OUT/panel-colours.txt"
    return "$status"
}
shoot_host() { # name: the whole screen, and the host's client area cut from it
    import -window root "$OUT/$1.png"
    convert "$OUT/$1.png" -crop "760x560+$((HOST_X - 8))+$((HOST_Y - 30))" +repage "$OUT/$1-host.png"
}
embedded_panel() {
    # What the window's answers give (the chooser's proposal, Si to both questions), on Linux.
    mkdir -p "$OUT/linux-escuela-export"
    "$LINUX_CLI" export "$ESCUELA" --workdir "$OUT/linux-escuela-export" >/dev/null 2>&1
    rm -rf "$HTEMP" "$INI"
    mkdir -p "$HTEMP" "$C/datos/año"
    cp "$ESCUELA" "$C/datos/año/horario Ñ.xml"
    # The host starts in the school's folder, and so does Pelmira's file dialog, which is given
    # the file by the completion of the name's first letters: xdotool cannot type an Ñ into Wine
    # reliably (it borrows a key for each such letter, and Wine reads the key after it is given
    # back).
    pushd "$C/datos/año" >/dev/null
    start_host exportar
    local started=$?
    popd >/dev/null
    if [ "$started" != 0 ]; then
        bad "the host window did not come up for the panel case: $(cat "$OUT/host-exportar.log")"
        kill "$HOST_PID" 2>/dev/null
        return
    fi
    check "embedded panel: under Wine Pelmira's window is owned by the host, over its client area" \
        x11_wait_until 600 over_host
    echo "  $PELMIRA_LINE"
    check "embedded panel: the host's client area shows the export panel" panel_shot panel

    local before_x=$HOST_X before_y=$HOST_Y
    host_command "move 200 140"
    moved() {
        host_client
        [ "$HOST_X,$HOST_Y" != "$before_x,$before_y" ]
    }
    x11_wait_until 600 moved || echo "  the host did not move"
    check "embedded panel: it follows the host to its new place" x11_wait_until 600 over_host
    echo "  after the move: $PELMIRA_LINE"
    check "embedded panel: the moved host's client area shows the panel" panel_shot panel-moved

    # A click on the host's own part of its client area activates and raises the host: once the
    # host has taken the click, the panel must be (put back) over it.
    host_client
    local clicks=$HOST_CLICKS
    clicked() {
        host_client
        [ "$HOST_CLICKS" -gt "$clicks" ]
    }
    click_at 700 450
    x11_wait_until 600 clicked || echo "  the host did not take the click"
    check "embedded panel: it stays over the host when the host is activated" \
        panel_shot panel-host-active

    local dlg picked=1 windows
    if dlg=$(click_for 140 132 "Archivo XML"); then # BExportar
        x11_focus "$dlg"
        windows=$(visible_windows)
        xdotool type --delay 20 "hor"
        # The completion's list comes in a window of its own; the first entry is taken.
        if x11_wait_until 600 new_window "$windows"; then
            shoot_host panel-dialog
            xdotool key Down Return
            picked=0
        else
            bad "embedded panel: the file dialog completes no name from \"hor\""
        fi
    else
        bad "embedded panel: BExportar opened no file dialog"
    fi
    if [ "$picked" = 0 ]; then
        if CHOOSER=$(wait_window "Plantillas Horarias"); then
            shoot_host panel-chooser
            x11_focus "$CHOOSER"
            xdotool key Return
            x11_wait_gone "$CHOOSER"
        fi
        # Every question (Si is the default) and the final message, until Pelmira ends: up to two
        # minutes.
        local deadline=$(($(x11_now) + 120000))
        while [ ! -s "$C/host/host-child-exit.txt" ] && (($(x11_now) < deadline)); do
            BOX=$(wait_window "Confirmación|Pelmira" 10) || continue
            x11_focus "$BOX"
            xdotool key Return
            x11_wait_gone "$BOX"
        done
    fi
    wait_exit 300
    check "embedded panel: the export of horario Ñ.xml completed and Pelmira closed itself" \
        [ -s "$C/host/host-child-exit.txt" ]
    check "embedded panel: Horvex.ini holds Transformado=1" grep -q '^Transformado=1' "$INI"
    check "embedded panel: the tables equal Linux's export of the same school" \
        same_tables "$OUT/linux-escuela-export" "$HTEMP"
    host_command close
    wait "$HOST_PID" 2>/dev/null
}
# The visible windows, one id a line, in order.
visible_windows() {
    xdotool search --onlyvisible --name '' 2>/dev/null | sort
}
# A window is visible that was not among $1.
new_window() {
    [ -n "$(comm -13 <(echo "$1") <(visible_windows))" ]
}
embedded_panel

# The host closes while the chooser is open: Pelmira ends with Transformado=0 and writes no table.
# The host itself measures the time from its window's close to the converter's end, which must not
# pass two seconds (the test only waits, generously, for that answer).
within_two_seconds() { # milliseconds
    [ -n "$1" ] && [ "$1" -le 2000 ]
}
rm -rf "$HTEMP" "$INI"
mkdir -p "$HTEMP"
if start_host exportar; then
    click_for 140 132 "Archivo XML" >/dev/null
    answer_file_dialog 'C:\datos\escuela\centro.xml'
    if wait_window "Plantillas Horarias" >/dev/null; then
        host_command close
        # The host, its window gone, still reports the converter's end.
        ms=
        wait_file "$C/host/host-close-exit.txt" 600 && ms=$(head -1 "$C/host/host-close-exit.txt")
        echo "  ended ${ms:-(not within a minute)} ms after the host's window closed"
        check "host closed during the chooser: Pelmira ended within 2 seconds" within_two_seconds "$ms"
        check "host closed during the chooser: Horvex.ini holds Transformado=0" \
            grep -q '^Transformado=0' "$INI"
        check "host closed during the chooser: no table written" \
            bash -c "[ -z \"\$(ls '$HTEMP')\" ]"
    else
        bad "no chooser in the host-loss case"
    fi
    wait "$HOST_PID" 2>/dev/null
    # Whatever of this prefix still runs (nothing, when Pelmira ended as it must).
    wineserver -k 2>/dev/null
else
    bad "the host window did not come up for the host-loss case"
fi

source "$(dirname "$0")/report.sh" # the report of a run, from the message that ends it
# A stand-alone start writes nothing. Its help goes through HtmlHelpA of HHCtrl.ocx, which Wine
# implements with a trace channel of its own ("htmlhelp"): the trace shows the file and the
# command each call hands over, so no seam in the program is needed to see them.
rm -f "$INI"
WINEDEBUG=trace+htmlhelp,-all "$WINE" "C:\\Pelmira\\pelmira.exe" >"$OUT/standalone.log" 2>&1 &
PEL=$!
help_call() { # command data -> waits up to 60 s for that HtmlHelp call on ITACA.chm beside the program
    local pattern="HtmlHelpW \\(.*, L\"C:\\\\\\\\Pelmira\\\\\\\\ITACA\\.chm\", command=$1, data=$2\\)"
    x11_wait_until 600 grep -Eq "$pattern" "$OUT/standalone.log"
}
if MAIN=$(wait_window "Exportar e importar datos entre Horvex e ITACA"); then
    standalone_client "$MAIN"
    # Drawn, it takes the clicks that follow.
    x11_wait_until 600 standalone_drawn "$SCREEN_X" "$SCREEN_Y" ||
        bad "the stand-alone window is not drawn"
    import -window root "$OUT/standalone.png"
    click_main() { # x y, relative to the client area
        xdotool mousemove --window "$MAIN" "$((CLIENT_X + $1))" "$((CLIENT_Y + $2))" sleep 0.2 click 1
    }
    # F1 in the language selector (its text at 200,78 of the window's client area): the topic
    # of its help context, 1.
    click_main 200 78
    x11_focus "$MAIN" || bad "the stand-alone window does not take the keyboard focus"
    xdotool key F1
    check "F1 in the language selector: HtmlHelpA(ITACA.chm beside the program, HH_HELP_CONTEXT, 1)" \
        help_call HH_HELP_CONTEXT 1
    wait_window "Ayuda de Pelmira" >/dev/null
    import -window root "$OUT/standalone-help-context.png"
    # The "F1 Ayuda" button (48,208 .. 123,233): the table of contents.
    xdotool windowactivate --sync "$MAIN" 2>/dev/null
    click_main 85 220
    check "the F1 Ayuda button: HtmlHelpA(ITACA.chm beside the program, HH_DISPLAY_TOC)" \
        help_call HH_DISPLAY_TOC 0
    import -window root "$OUT/standalone-help-contents.png"
    grep -E "HtmlHelpW|Title is" "$OUT/standalone.log" | sed 's/^/  wine | /' | head -6
    xdotool windowclose "$MAIN" 2>/dev/null || xdotool key --window "$MAIN" alt+F4
    wait_gone 300 "$PEL"
    kill "$PEL" 2>/dev/null
    wait "$PEL" 2>/dev/null
    check "stand-alone: nothing written to Horvex.ini" [ ! -e "$INI" ]
else
    bad "no stand-alone window"
    kill "$PEL" 2>/dev/null
fi
wineserver -k 2>/dev/null

# --- the installer -------------------------------------------------------------------------------
SETUP=$(ls "$(dirname "$DIST")"/Pelmira-*-setup.exe | head -1)
cp "$SETUP" "$C/setup.exe"
win "C:\\setup.exe" /S
wineserver -w
PF=$C/"Program Files"/Pelmira
check "installer: pelmira.exe in Program Files\\Pelmira" [ -f "$PF/pelmira.exe" ]
check "installer: start-menu entry" \
    bash -c "ls \"$C/ProgramData/Microsoft/Windows/Start Menu/Programs/Pelmira/Pelmira.lnk\" >/dev/null 2>&1"
win "C:\\Program Files\\Pelmira\\pelmira-cli.exe" --help >"$OUT/installed-help.log" 2>&1
status=$?
check "installed pelmira-cli.exe --help runs (status $status) and prints its usage" \
    bash -c "[ $status = 0 ] && grep -q '^  pelmira-cli export XML' '$OUT/installed-help.log'"
"$WINE" "C:\\Program Files\\Pelmira\\pelmira.exe" >"$OUT/installed.log" 2>&1 &
PEL=$!
if MAIN=$(wait_window "Exportar e importar datos entre Horvex e ITACA"); then
    import -window root "$OUT/installed.png"
    ok "installed pelmira.exe shows its window"
    xdotool windowclose "$MAIN" 2>/dev/null
    wait_gone 300 "$PEL"
else
    bad "installed pelmira.exe shows no window"
fi
kill "$PEL" 2>/dev/null
wait "$PEL" 2>/dev/null
win "C:\\Program Files\\Pelmira\\Desinstalar.exe" /S
# The uninstaller copies itself away and runs from there: wait for it.
x11_wait_until 600 test ! -e "$PF/pelmira.exe"
wineserver -w
check "uninstaller removes the programs" [ ! -e "$PF/pelmira.exe" ]

wineserver -k 2>/dev/null

# --- Horvex.ini for a user without administrator rights -----------------------------------------
# Such a user may not create files in Program Files. The installer makes Horvex.ini there and gives
# the group Users (S-1-5-32-545) the right to read and write it, through icacls. Wine keeps no
# access lists (its icacls does nothing), so the rights the user then has are made here with
# mounts in a private mount namespace: the installed folder read-only, Horvex.ini in it writable.
# An embedded run, whose host then closes, writes its outcome into Horvex.ini in place; without
# the installer's Horvex.ini, the same run can only say "Unable to write to".
run_in_locked_folder() { # folder program arguments...: under Wine, with FOLDER read-only but
    # its Horvex.ini (when there is one) writable; the Wine server starts anew inside, where it
    # sees those mounts (it opens the files for the programs).
    local folder=$1
    shift
    wineserver -k 2>/dev/null
    wineserver -w
    unshare -m bash -c '
        folder=$1; shift
        mount --make-rprivate / &&
        mount --bind "$folder" "$folder" &&
        { [ ! -e "$folder/Horvex.ini" ] || mount --bind "$folder/Horvex.ini" "$folder/Horvex.ini"; } &&
        mount -o remount,ro,bind "$folder" || exit 99
        exec "$@"' locked "$folder" "$@"
}
standard_user_ini() {
    local PF=$C/"Program Files"/Pelmira status
    if ! unshare -m true 2>/dev/null; then
        echo "  (no private mount namespace here: the locked-folder cases are not run)"
    fi
    WINEDEBUG=trace+process,-all "$WINE" "C:\\setup.exe" /S >"$OUT/setup-trace.log" 2>&1
    wineserver -w
    check "installer: Horvex.ini beside the installed pelmira.exe" [ -f "$PF/Horvex.ini" ]
    grep -a 'icacls' "$OUT/setup-trace.log" | grep -a -m1 'cmdline' | sed 's/^/  wine | /'
    check "installer: icacls gives the group Users read and write on Horvex.ini" \
        grep -aq 'icacls.exe.*Horvex.ini.*/grant \*S-1-5-32-545:(R,W)' "$OUT/setup-trace.log"
    unshare -m true 2>/dev/null || return

    local before
    before=$(ls "$PF")
    for case in with without; do
        rm -rf "$C/host"
        mkdir -p "$C/host"
        [ "$case" = without ] && rm -f "$PF/Horvex.ini"
        run_in_locked_folder "$PF" "$WINE" "C:\\host.exe" "C:\\host" \
            "C:\\Program Files\\Pelmira\\pelmira.exe" exportar >"$OUT/locked-$case.log" 2>&1 &
        HOST_PID=$!
        if ! wait_file "$C/host/host-hwnd.txt" 300 || ! wait_window "Horvex \\(prueba\\)" >/dev/null; then
            bad "locked folder, $case Horvex.ini: no host window: $(cat "$OUT/locked-$case.log")"
            kill "$HOST_PID" 2>/dev/null
            continue
        fi
        # Pelmira's window over the host, drawn: it runs and watches its host.
        if ! x11_wait_until 600 embedded || ! host_client ||
            ! x11_wait_until 600 panel_drawn "$HOST_X" "$HOST_Y"; then
            bad "locked folder, $case Horvex.ini: Pelmira's window did not come over the host"
        fi
        host_command close
        if [ "$case" = with ]; then
            wait_exit 600
            check "standard user: the run ends and Horvex.ini holds Transformado=0" \
                grep -q '^Transformado=0' "$PF/Horvex.ini"
            check "standard user: nothing else was written into the installed folder" \
                [ "$(ls "$PF")" = "$before" ]
        else
            # The run ends on its error box, which Return closes.
            if BOX=$(wait_window "Pelmira"); then
                import -window root "$OUT/locked-without-ini.png"
                x11_focus "$BOX"
                xdotool key Return
            fi
            wait_exit 600
            check "standard user without the installer's Horvex.ini: no Horvex.ini, an error box" \
                bash -c "[ ! -e '$PF/Horvex.ini' ] && [ -n '${BOX:-}' ]"
        fi
        wait "$HOST_PID" 2>/dev/null
    done
    wineserver -k 2>/dev/null
    wineserver -w
    win "C:\\Program Files\\Pelmira\\Desinstalar.exe" /S
    x11_wait_until 600 test ! -e "$PF/pelmira.exe"
    wineserver -w
}
standard_user_ini

wineserver -k 2>/dev/null

# --- 200 % ---------------------------------------------------------------------------------------
# A screen and a prefix of its own: 1920x1080, Wine's DPI at 192.
check "at 192 DPI on a 1920x1080 screen: an export by keyboard, every window inside the screen" \
    "$(dirname "$0")/scaled.sh" "$DIST" "$SAMPLES/ies-ejemplo.xml" "$OUT/scaled"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
