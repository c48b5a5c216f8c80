// Every word of the report that both runs share: the head (how a run ended, the state it left and
// what to do, what it worked on and with what), the titles and headings, the layout's fixed
// words, the closing box's line, and the small words of lists and places. Each run words its own
// steps, kinds of event, causes and event texts (export/, import/ and horvex/ report_texts.h).

#include "run/report_words.h"

#include "run/report_summary.h"
#include "text/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#ifndef PELMIRA_VERSION
// Used for the head's version item when the build does not define PELMIRA_VERSION.
#define PELMIRA_VERSION "?"
#endif

namespace pelmira::run {

namespace {

// The export's work tables in the order it rebuilds them, with what each holds.
struct TableInfo {
    std::string_view name;
    std::string_view holds;
};
// exportLeft walks this array to sort tables into rebuilt, partial and untouched, so each of its
// sentences names the tables in this order.
constexpr TableInfo kTables[] = {
    {"ASIGNOMT", "asignaturas y ocupaciones"},
    {"PROFT", "profesores"},
    {"AULAT", "aulas"},
    {"CURSOST", "cursos"},
    {"GRUPOST", "grupos"},
    {"ASIGT", "clases"},
    {"DIASHORAST", "franjas horarias"},
};

// The step rebuilds or changes `table`.
bool writes(const ReportStep& step, std::string_view table) {
    // A step that saves the tables writes all of them; otherwise it writes only the tables in its
    // first two tables entries.
    return step.savesTables || step.tables[0] == table || step.tables[1] == table;
}

// "ASIGNOMT (asignaturas y ocupaciones), PROFT (profesores) y AULAT (aulas)".
std::string tableList(const std::vector<const TableInfo*>& tables) {
    // Joins with ", " and " y " before the last: one table gives just "AULAT (aulas)", two give
    // "PROFT (profesores) y AULAT (aulas)".
    std::string out;
    for (std::size_t k = 0; k < tables.size(); ++k) {
        if (k > 0)
            out += k + 1 == tables.size() ? " y " : ", ";
        out.append(tables[k]->name).append(" (").append(tables[k]->holds).append(")");
    }
    return out;
}

// Import reaches the return after the switch, so every enumerator yields a name.
std::string runName(ReportRun run) {
    switch (run) {
    case ReportRun::Export:
        return "La exportación";
    case ReportRun::Check:
        return "La comprobación";
    case ReportRun::Import:
        break;
    }
    return "La importación";
}

// What an export that ended on an error left in the work folder, and what to do.
void exportLeft(const RunFacts& facts, std::vector<std::string>& out) {
    // Nothing done and nothing running means the error came before any step, so the work tables
    // are still the previous export's.
    if (facts.stepsDone.empty() && !facts.stepRunning) {
        out.push_back("No se ha tocado ninguna tabla de trabajo: siguen las de la exportación "
                      "anterior.");
        out.push_back("Qué hacer: corrija lo que dice el error y vuelva a exportar.");
        return;
    }
    std::vector<const TableInfo*> rebuilt, partial, untouched;
    // The running step wins over finished ones: a table a done step rebuilt and the running step
    // was rewriting counts as partial.
    for (const TableInfo& table : kTables) {
        if (facts.stepRunning && writes(*facts.stepRunning, table.name))
            partial.push_back(&table);
        else if (std::any_of(facts.stepsDone.begin(), facts.stepsDone.end(),
                             [&](const ReportStep* s) { return writes(*s, table.name); }))
            rebuilt.push_back(&table);
        else
            untouched.push_back(&table);
    }
    // When the running step is the one that saves tables, writes() marks every table partial, so
    // one sentence about the saving replaces the per-table lines.
    if (facts.stepRunning && facts.stepRunning->savesTables) {
        out.push_back("El error ocurrió al guardar las tablas de trabajo: puede que solo se "
                      "hayan guardado algunas.");
    } else {
        if (!rebuilt.empty())
            out.push_back("Se han reconstruido " + tableList(rebuilt) + ".");
        if (!partial.empty())
            out.push_back((partial.size() == 1 ? "Ha quedado a medias " : "Han quedado a medias ") +
                          tableList(partial) +
                          ": se estaba preparando cuando ocurrió el error y puede estar vacía o "
                          "incompleta.");
        if (!untouched.empty())
            out.push_back("Siguen como estaban, con los datos de la exportación anterior, " +
                          tableList(untouched) + ".");
    }
    // Added in every case past the early return.
    out.push_back("Qué hacer: no abra Horvex con estas tablas, que no casan entre sí. Corrija lo "
                  "que dice el error y vuelva a exportar antes de abrir Horvex.");
}

void importLeft(const RunFacts& facts, std::vector<std::string>& out) {
    // Always said: a failed import never writes its result document.
    out.push_back("No se ha escrito el documento de resultado para ITACA; si había uno de una "
                  "importación anterior, sigue como estaba.");
    // Only DIASHORAST can have been rebuilt, and then with the run's template code.
    if (facts.dayHourSlotsRebuilt)
        out.push_back("DIASHORAST (franjas horarias) se ha reconstruido con la plantilla " +
                      facts.templateCode + "; las demás tablas de trabajo no han cambiado.");
    else
        out.push_back("No ha cambiado ninguna tabla de trabajo.");
    out.push_back("Qué hacer: corrija lo que dice el error y vuelva a importar; no envíe nada a "
                  "ITACA hasta que la importación se complete.");
}

std::string languageText(const std::string& language, ReportRun run) {
    // Only the two exact selector values get the short text; the import texts mention only days,
    // the export and check texts names and days.
    if (language == "VALENCIÁ")
        return run == ReportRun::Import ? "VALENCIÁ: días en valenciano"
                                        : "VALENCIÁ: nombres y días en valenciano";
    if (language == "CASTELLANO")
        return run == ReportRun::Import ? "CASTELLANO: días en castellano"
                                        : "CASTELLANO: nombres y días en castellano";
    // Any other value, the empty string included, is quoted and described with the fallback
    // reading.
    const std::string shown = "«" + language +
                              "», que no es ninguno de los dos idiomas del "
                              "selector: ";
    return run == ReportRun::Import
               ? shown + "se lee como en la ventana, con los días en valenciano"
               : shown + "se lee como en la ventana, con los nombres de asignaturas y ocupaciones "
                         "en castellano, las asignaturas de cada grupo sin nombre y los días en "
                         "valenciano";
}

} // namespace

// Completed and InputMissing return early with their fixed lines. Failed falls through to the
// error line, the steps done, the running step and the account of what each kind of run left.
std::vector<std::string> outcomeLines(const RunFacts& facts, ReportRun run, const RunEnd& end) {
    std::vector<std::string> out;
    std::string name = runName(run);
    switch (end.outcome) {
    case RunEnd::Outcome::Completed:
        // For an import the result path comes from the facts; when it is empty, the sentence names
        // the ITACA file's folder instead.
        if (run == ReportRun::Import)
            out.push_back(name +
                          " se ha completado: el documento de resultado para ITACA está en " +
                          (facts.resultFile.empty() ? std::string("la carpeta del archivo de ITACA")
                                                    : facts.resultFile) +
                          ".");
        else if (run == ReportRun::Check)
            out.push_back(name + " se ha completado: así quedarían las tablas de trabajo al "
                                 "exportar este archivo con estas respuestas.");
        else
            out.push_back(name + " se ha completado: las tablas de trabajo de Horvex se han "
                                 "reconstruido.");
        return out;
    case RunEnd::Outcome::InputMissing:
        out.push_back(name + " no se ha completado: falta el archivo de entrada.");
        // One line per missing path, in the facts' order.
        for (const std::string& missing : facts.missingFiles)
            out.push_back("No existe " + missing + ".");
        out.push_back(run == ReportRun::Import ? "No ha cambiado ninguna tabla de trabajo ni se "
                                                 "ha escrito ningún documento de resultado."
                                               : "No se ha tocado ninguna tabla de trabajo.");
        out.push_back(run == ReportRun::Import
                          ? "Qué hacer: elija el archivo XML de ITACA desde el que exportó y "
                            "compruebe que Horvex ha dejado su horario (SOLUC.DBF) en la carpeta "
                            "de trabajo."
                          : "Qué hacer: elija un archivo XML de ITACA que exista.");
        return out;
    case RunEnd::Outcome::Failed:
        break;
    }
    out.push_back(name + " NO se ha completado. Error: " + end.error);
    std::string done;
    // Only steps marked listed and with a title appear, joined by commas: two such steps A and B
    // give "Antes del error se completaron estos pasos: A, B."
    for (const ReportStep* step : facts.stepsDone)
        if (step->listed && !step->title.empty())
            done += (done.empty() ? "" : ", ") + std::string(step->title);
    if (!done.empty())
        out.push_back("Antes del error se completaron estos pasos: " + done + ".");
    if (facts.stepRunning && !facts.stepRunning->title.empty())
        out.push_back("El error ocurrió en el paso " + std::string(facts.stepRunning->title) + ".");
    // A check runs in a scratch folder, so unlike export and import it reports no table state.
    if (run == ReportRun::Check) {
        out.push_back("No se ha tocado ninguna tabla de trabajo: la comprobación trabaja en una "
                      "carpeta temporal.");
        out.push_back("Qué hacer: corrija lo que dice el error; una exportación de este archivo "
                      "se detendría igual.");
    } else if (run == ReportRun::Export) {
        exportLeft(facts, out);
    } else {
        importLeft(facts, out);
    }
    return out;
}

// Items come in a fixed order: file, centre, template, the two questions for export and check,
// language, the date when given, and the version.
std::vector<HeadItem> headItems(const RunFacts& facts, ReportRun run, const RunEnd& end) {
    std::vector<HeadItem> items;
    items.push_back({"Archivo de ITACA", facts.file.empty() ? "ninguno" : facts.file});
    if (facts.documentLoaded) {
        std::string centre = facts.centreName.empty() ? "sin nombre" : facts.centreName;
        if (!facts.centreCode.empty())
            centre += " (código " + facts.centreCode + ")";
        items.push_back({"Centro", centre});
    } else {
        items.push_back({"Centro", "no se ha leído"});
    }
    // A chosen template with an empty code means the user left it empty. Not chosen after the
    // document loaded means, for export and check, that the document had none. Otherwise the run
    // stopped before the choice.
    if (facts.templateChosen)
        items.push_back({"Plantilla horaria", facts.templateCode.empty()
                                                  ? std::string("ninguna (se dejó vacía)")
                                                  : facts.templateCode});
    else if (facts.documentLoaded && run != ReportRun::Import)
        items.push_back({"Plantilla horaria", "ninguna: el documento no tiene plantillas"});
    else
        items.push_back({"Plantilla horaria", "no se llegó a elegir"});

    if (run != ReportRun::Import) {
        std::string group;
        // allTemplates is engaged only when the question was answered; if it was not, a finished
        // ApplyGroupTimetables step means the question was skipped for lack of group timetables.
        if (facts.allTemplates)
            group = *facts.allTemplates
                        ? "Sí, tomar los datos de todas las plantillas: no se aplican los horarios "
                          "de grupo, y cada grupo recibe todas las asignaturas de su curso con 4 "
                          "horas, sin profesor ni aula"
                        : "No, solo los de la plantilla elegida: las clases son las de sus "
                          "horarios de grupo";
        else if (facts.done("ApplyGroupTimetables"))
            group = "no se preguntó: el documento no tiene horarios de grupo, y cada grupo "
                    "recibe todas las asignaturas de su curso con 4 horas, sin profesor ni aula";
        else
            group = "no se llegó a preguntar";
        items.push_back({"Primera pregunta (datos de todas las plantillas)", group});

        std::string prune;
        // pruneUnused follows the same pattern; the optional comparison allTemplates == false is
        // true only when the first answer was given and was no.
        if (facts.pruneUnused)
            prune = *facts.pruneUnused ? "Sí, quitar los grupos y profesores sin clases"
                                       : "No, se dejan los grupos y profesores sin clases";
        else if (facts.done("PruneUnusedGroupsAndTeachers"))
            prune = facts.allTemplates == false
                        ? "no se preguntó: todos los grupos tienen clases (se quitan los "
                          "profesores sin clases)"
                        : "no se preguntó: solo se pregunta al tomar solo la plantilla elegida; "
                          "no se quita nada";
        else
            prune = "no se llegó a preguntar";
        items.push_back({"Segunda pregunta (quitar grupos y profesores sin clases)", prune});
    }
    items.push_back({"Idioma", languageText(facts.language, run)});
    // The date line is left out when the front end gave no date text.
    if (!end.dateText.empty())
        items.push_back({"Fecha", end.dateText});
    items.push_back({"Versión de Pelmira", PELMIRA_VERSION});
    return items;
}

std::string reportTitle(ReportRun run) {
    switch (run) {
    case ReportRun::Export:
        return "Informe de la exportación";
    case ReportRun::Check:
        return "Informe de la comprobación (no se han tocado las tablas de trabajo)";
    case ReportRun::Import:
        break;
    }
    return "Informe de la importación";
}

std::string_view fixHeading(FixPlace place) {
    return place == FixPlace::Horvex ? "Qué corregir en Horvex" : "Qué corregir en ITACA";
}

std::string_view rulesHeading() {
    return "Lo que no pasa al otro programa por las reglas del intercambio (no hay que corregir "
           "nada)";
}

std::string_view answersHeading() {
    return "Lo que resulta de sus respuestas y de la plantilla elegida";
}

namespace words {

std::string total(std::size_t events) {
    return "Total: " + noticeCount(events) + ".";
}

// The step's count() gives its total as "n avisos"; kindLine instead shows the size of the kind's
// own event list as a bare number.
std::string stepHeading(const ReportStepBlock& step) {
    return step.title + " (" + noticeCount(step.count()) + ")";
}

std::string kindLine(const ReportKindBlock& kind) {
    return kind.heading + ": " + std::to_string(kind.events.size());
}

} // namespace words

// rest names the non-fix groups present. Example: n = 1 with only rules lines gives "El informe
// señala 1 cosa que corregir y recoge además lo que el intercambio no lleva por sus reglas."; n =
// 0 with neither gives the bare first sentence.
std::string closingLine(const ReportModel& model) {
    const std::size_t n = model.toFix.size();
    std::string rest;
    if (!model.rules.empty() && !model.answers.empty())
        rest = "lo que resulta de sus respuestas y lo que el intercambio no lleva por sus reglas";
    else if (!model.answers.empty())
        rest = "lo que resulta de sus respuestas y de la plantilla elegida";
    else if (!model.rules.empty())
        rest = "lo que el intercambio no lleva por sus reglas";
    if (n == 0)
        return rest.empty() ? "El informe no señala nada que corregir."
                            : "El informe no señala nada que corregir; recoge " + rest + ".";
    std::string line = "El informe señala " + std::to_string(n) +
                       (n == 1 ? " cosa que corregir" : " cosas que corregir");
    if (!rest.empty())
        line += " y recoge además " + rest;
    return line + ".";
}

// Note reaches the return after the switch and is headed "Otros avisos".
std::string_view costHeading(ReportCost cost) {
    switch (cost) {
    case ReportCost::Lost:
        return "Datos que se pierden";
    case ReportCost::Empty:
        return "Datos que llegan con un valor vacío";
    case ReportCost::Cut:
        return "Textos recortados";
    case ReportCost::Note:
        break;
    }
    return "Otros avisos";
}

// Singular only for exactly 1; 0 reads "0 avisos".
std::string noticeCount(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " aviso" : " avisos");
}

std::string elementAt(std::string_view name, std::size_t position, std::string_view key) {
    // 24 bytes hold any 64-bit size_t, whose largest value has 20 digits, so to_chars has room for
    // the number.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, position).ptr;
    const std::string_view number(digits, std::size_t(end - digits));
    // Without a key: "Aula en la posición 3"; with the key B1: "Aula B1 (posición 3)", the key
    // passed through text::toUtf8 first.
    if (key.empty())
        return joined({name, " en la posición ", number});
    return joined({name, " ", text::toUtf8(key), " (posición ", number, ")"});
}

std::string shown(std::string_view cp1252) {
    // An empty value shows as words::kEmptyValue, so the sentence has no gap where the value goes.
    return cp1252.empty() ? std::string(words::kEmptyValue) : text::toUtf8(cp1252);
}

std::string missingItacaFile(const std::string& path) {
    return "el archivo XML de ITACA " + path;
}

// The second sentence is for runs that did not complete; it limits the claim to the part that ran.
std::string nothingReported(bool completed) {
    return completed ? "Sin avisos: no se ha descartado, recortado ni dejado vacío nada."
                     : "Hasta donde llegó, no se había descartado, recortado ni dejado vacío nada.";
}

namespace words {

// sentence() in report_summary.cpp calls this between pieces, with last set before the final one:
// "A, B y C".
std::string listJoint(bool last) {
    return last ? " y " : ", ";
}

// valueList calls this for a run of three or more consecutive codes: "LAB1 a LAB4".
std::string valueRun(const std::string& first, const std::string& last) {
    return first + " a " + last;
}

// rest counts values, not pieces, so a hidden run of four codes adds 4.
std::string more(std::size_t rest) {
    return std::to_string(rest) + " más";
}

} // namespace words

} // namespace pelmira::run
