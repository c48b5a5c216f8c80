// The report model and the texts of its head: how a run ended, the state it left and what to do,
// in the words of the person who runs it. The causes' own texts are each run's (the export's and
// the import's report_causes.h).

#include "run/report_model.h"

#include "text/text.h"

#include <algorithm>
#include <array>
#include <string_view>

#ifndef PELMIRA_VERSION
#define PELMIRA_VERSION "?"
#endif

namespace pelmira::run {

namespace {

// A step of a run: its program name, its name for the user and the work tables it writes.
struct StepInfo {
    std::string_view step;
    std::string_view title;
    std::array<std::string_view, 2> tables;
};

constexpr std::string_view kWriteTables = "GuardarTablas";

constexpr StepInfo kSteps[] = {
    {"BuildSubjectNames", "Asignaturas", {"ASIGNOMT", {}}},
    {"AddDutyNames", "Ocupaciones", {"ASIGNOMT", {}}},
    {"BuildTeachers", "Profesores", {"PROFT", {}}},
    {"BuildRooms", "Aulas", {"AULAT", {}}},
    {"BuildCoursesAndGroups", "Cursos y grupos", {"CURSOST", "GRUPOST"}},
    {"BuildAssignments", "Asignaturas de cada grupo", {"ASIGT", {}}},
    {"ApplyGroupTimetables", "Horarios de grupo", {"ASIGT", {}}},
    {"ApplyDutyTimetables", "Horarios de ocupaciones", {"ASIGT", {}}},
    {"PruneUnusedGroupsAndTeachers", "Grupos y profesores sin clases", {"GRUPOST", "PROFT"}},
    {"BuildDayHourSlots", "Franjas horarias", {"DIASHORAST", {}}},
    {"Importar", "Horario calculado por Horvex", {}},
};

// The export's work tables in the order it rebuilds them, with what each holds.
struct TableInfo {
    std::string_view name;
    std::string_view holds;
};
constexpr TableInfo kTables[] = {
    {"ASIGNOMT", "asignaturas y ocupaciones"},
    {"PROFT", "profesores"},
    {"AULAT", "aulas"},
    {"CURSOST", "cursos"},
    {"GRUPOST", "grupos"},
    {"ASIGT", "clases"},
    {"DIASHORAST", "franjas horarias"},
};

const StepInfo* stepInfo(std::string_view step) {
    for (const StepInfo& s : kSteps)
        if (s.step == step)
            return &s;
    return nullptr;
}

bool writes(std::string_view step, std::string_view table) {
    if (step == kWriteTables)
        return true;
    const StepInfo* info = stepInfo(step);
    return info && (info->tables[0] == table || info->tables[1] == table);
}

bool contains(const std::vector<std::string>& steps, std::string_view step) {
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

// "ASIGNOMT (asignaturas y ocupaciones), PROFT (profesores) y AULAT (aulas)".
std::string tableList(const std::vector<const TableInfo*>& tables) {
    std::string out;
    for (std::size_t k = 0; k < tables.size(); ++k) {
        if (k > 0)
            out += k + 1 == tables.size() ? " y " : ", ";
        out.append(tables[k]->name).append(" (").append(tables[k]->holds).append(")");
    }
    return out;
}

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
    if (facts.stepsDone.empty() && facts.stepRunning.empty()) {
        out.push_back("No se ha tocado ninguna tabla de trabajo: siguen las de la exportación "
                      "anterior.");
        out.push_back("Qué hacer: corrija lo que dice el error y vuelva a exportar.");
        return;
    }
    std::vector<const TableInfo*> rebuilt, partial, untouched;
    for (const TableInfo& table : kTables) {
        if (!facts.stepRunning.empty() && writes(facts.stepRunning, table.name))
            partial.push_back(&table);
        else if (std::any_of(facts.stepsDone.begin(), facts.stepsDone.end(),
                             [&](const std::string& s) { return writes(s, table.name); }))
            rebuilt.push_back(&table);
        else
            untouched.push_back(&table);
    }
    if (facts.stepRunning == kWriteTables) {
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
    out.push_back("Qué hacer: no abra Horvex con estas tablas, que no casan entre sí. Corrija lo "
                  "que dice el error y vuelva a exportar antes de abrir Horvex.");
}

void importLeft(const RunFacts& facts, std::vector<std::string>& out) {
    out.push_back("No se ha escrito el documento de resultado para ITACA; si había uno de una "
                  "importación anterior, sigue como estaba.");
    if (facts.dayHourSlotsRebuilt)
        out.push_back("DIASHORAST (franjas horarias) se ha reconstruido con la plantilla " +
                      facts.templateCode + "; las demás tablas de trabajo no han cambiado.");
    else
        out.push_back("No ha cambiado ninguna tabla de trabajo.");
    out.push_back("Qué hacer: corrija lo que dice el error y vuelva a importar; no envíe nada a "
                  "ITACA hasta que la importación se complete.");
}

std::vector<std::string> outcomeLines(const RunReport& report, ReportRun run, const RunEnd& end) {
    const RunFacts& facts = report.runFacts();
    std::vector<std::string> out;
    std::string name = runName(run);
    switch (end.outcome) {
    case RunEnd::Outcome::Completed:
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
    if (!facts.stepsDone.empty() || !facts.stepRunning.empty()) {
        std::string done;
        for (const std::string& step : facts.stepsDone)
            if (const StepInfo* info = stepInfo(step); info && step != "Importar")
                done += (done.empty() ? "" : ", ") + std::string(info->title);
        if (!done.empty())
            out.push_back("Antes del error se completaron estos pasos: " + done + ".");
        if (const StepInfo* info = stepInfo(facts.stepRunning))
            out.push_back("El error ocurrió en el paso " + std::string(info->title) + ".");
    }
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

std::string languageText(const std::string& language, ReportRun run) {
    if (language == "VALENCIÁ")
        return run == ReportRun::Import ? "VALENCIÁ: días en valenciano"
                                        : "VALENCIÁ: nombres y días en valenciano";
    if (language == "CASTELLANO")
        return run == ReportRun::Import ? "CASTELLANO: días en castellano"
                                        : "CASTELLANO: nombres y días en castellano";
    const std::string shown = "«" + language +
                              "», que no es ninguno de los dos idiomas del "
                              "selector: ";
    return run == ReportRun::Import
               ? shown + "se lee como en la ventana, con los días en valenciano"
               : shown + "se lee como en la ventana, con los nombres de asignaturas y ocupaciones "
                         "en castellano, las asignaturas de cada grupo sin nombre y los días en "
                         "valenciano";
}

std::vector<HeadItem> headItems(const RunReport& report, ReportRun run, const RunEnd& end) {
    const RunFacts& facts = report.runFacts();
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
        if (facts.allTemplates)
            group = *facts.allTemplates
                        ? "Sí, tomar los datos de todas las plantillas: no se aplican los horarios "
                          "de grupo, y cada grupo recibe todas las asignaturas de su curso con 4 "
                          "horas, sin profesor ni aula"
                        : "No, solo los de la plantilla elegida: las clases son las de sus "
                          "horarios de grupo";
        else if (contains(facts.stepsDone, "ApplyGroupTimetables"))
            group = "no se preguntó: el documento no tiene horarios de grupo, y cada grupo "
                    "recibe todas las asignaturas de su curso con 4 horas, sin profesor ni aula";
        else
            group = "no se llegó a preguntar";
        items.push_back({"Primera pregunta (datos de todas las plantillas)", group});

        std::string prune;
        if (facts.pruneUnused)
            prune = *facts.pruneUnused ? "Sí, quitar los grupos y profesores sin clases"
                                       : "No, se dejan los grupos y profesores sin clases";
        else if (contains(facts.stepsDone, "PruneUnusedGroupsAndTeachers"))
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
    if (!end.dateText.empty())
        items.push_back({"Fecha", end.dateText});
    items.push_back({"Versión de Pelmira", PELMIRA_VERSION});
    return items;
}

} // namespace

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

std::string_view stepTitle(std::string_view step) {
    const StepInfo* info = stepInfo(step);
    return info ? info->title : step;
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

ReportModel buildReportModel(const RunReport& report, ReportRun run, const RunEnd& end) {
    ReportModel model;
    model.head.title = reportTitle(run);
    model.head.completed = end.outcome == RunEnd::Outcome::Completed;
    model.head.outcome = outcomeLines(report, run, end);
    model.head.items = headItems(report, run, end);
    for (SummaryLine& line : summarize(report.events())) {
        switch (line.group) {
        case ReportGroup::Fix:
            model.toFix.push_back(std::move(line));
            break;
        case ReportGroup::Rules:
            model.rules.push_back(std::move(line));
            break;
        case ReportGroup::Answers:
            model.answers.push_back(std::move(line));
            break;
        }
    }
    // ITACA's causes first, then Horvex's, each as summarize() ordered them.
    std::stable_sort(model.toFix.begin(), model.toFix.end(),
                     [](const SummaryLine& a, const SummaryLine& b) { return a.place < b.place; });
    model.details = reportDetails(report.events());
    model.events = report.events().size();
    if (model.events == 0)
        model.nothingReported =
            model.head.completed
                ? "Sin avisos: no se ha descartado, recortado ni dejado vacío nada."
                : "Hasta donde llegó, no se había descartado, recortado ni dejado vacío nada.";
    return model;
}

std::vector<SummaryGroup> summaryGroups(const ReportModel& model) {
    std::vector<SummaryGroup> groups;
    for (const FixPlace place : {FixPlace::Itaca, FixPlace::Horvex}) {
        SummaryGroup group{std::string(fixHeading(place)), {}, false};
        for (const SummaryLine& line : model.toFix)
            if (line.place == place)
                group.lines.push_back(line);
        if (!group.lines.empty())
            groups.push_back(std::move(group));
    }
    if (!model.rules.empty())
        groups.push_back({std::string(rulesHeading()), model.rules, true});
    if (!model.answers.empty())
        groups.push_back({std::string(answersHeading()), model.answers, true});
    return groups;
}

namespace words {

std::string total(std::size_t events) {
    return "Total: " + noticeCount(events) + ".";
}

std::string stepHeading(const ReportStepBlock& step) {
    return std::string(stepTitle(step.step)) + " (" + noticeCount(step.count()) + ")";
}

std::string kindLine(const ReportKindBlock& kind) {
    return std::string(kindHeading(kind.kind)) + ": " + std::to_string(kind.events.size());
}

} // namespace words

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

} // namespace pelmira::run
