#!/usr/bin/env bash
# The report saved as a web page, opened in a real browser (Debian's Chromium, headless): the page
# is printed to PDF and its visible text read back, so that what is checked is what a reader sees.
# The head (how the run ended, with what) and the summary show; the details show their steps
# folded: their events do not show until opened. A screenshot is left in the output folder.
#
# usage: report_page_browser.sh REPORT_PAGE SAMPLE_XML OUTPUT_DIR
set -u
page_tool=$1 sample=$2 out=$3
fail() { echo "FAIL: $*"; exit 1; }

command -v chromium >/dev/null || fail "chromium is not installed (scripts/deps installs it)"
command -v pdftotext >/dev/null || fail "pdftotext is not installed (scripts/deps installs it)"

rm -rf "$out"
mkdir -p "$out/HTEMP" "$out/profile"
"$page_tool" "$sample" "$out/HTEMP" "$out/informe.html" || fail "the export of the sample failed"

browser() {
    timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$out/profile" "$@" "file://$out/informe.html" >"$out/chromium.log" 2>&1
}
browser --print-to-pdf="$out/informe.pdf" --no-pdf-header-footer ||
    fail "chromium could not print the page: $(tail -5 "$out/chromium.log")"
browser --screenshot="$out/informe.png" --window-size=1200,1600 ||
    fail "chromium could not take the screenshot: $(tail -5 "$out/chromium.log")"
pdftotext -layout "$out/informe.pdf" "$out/informe.txt" || fail "no text in the printed page"
# One line per paragraph, spaces squeezed: a sentence may wrap in the printed page.
tr -s ' \n' ' ' <"$out/informe.txt" >"$out/visible.txt"

shows() { grep -qF -- "$1" "$out/visible.txt" || fail "the page does not show: $1"; }
hides() { grep -qF -- "$1" "$out/visible.txt" && fail "the page shows what should be folded: $1"; }

shows "Informe de la exportación"
shows "La exportación se ha completado"
shows "Centro IES Pelmira de Prueba (código 46999999)"
shows "Plantilla horaria HOR-M"
shows "Qué corregir en ITACA"
shows "Los códigos de aula LABORATORIO0 a LABORATORIO3 tienen más de 10 caracteres"
shows "En ITACA hay más de un grupo con cada uno de los códigos 1ESOA y 2ESOD"
shows "Lo que resulta de sus respuestas y de la plantilla elegida (3)"
shows "Detalle"
shows "Aulas (7 avisos)"
shows "Horarios de grupo (3503 avisos)"
shows "Total: 3674 avisos."
# Folded: the answers' lines and every event line.
hides "2558 líneas de horario de otras plantillas"
hides "línea 14 de horarios_grupo"
hides "recortado a 10 caracteres"
echo "the saved report shows its head, its summary and its folded details in Chromium"
