// ASIGNOMT: one row per distinct subject code, then one per distinct duty name.

#include "export/builder_internal.h"
#include "export/cut_report.h"
#include "export/export_run.h"
#include "export/report_memo.h"
#include "export/report_texts.h"
#include "horvex/schemas.h"
#include "run/report.h"
#include "text/error.h"
#include "text/text.h"
#include "worktables/table.h"

#include <string>

namespace pelmira::exporting {

namespace {

// The name attribute of the selected language: Valencian only for the exact item "VALENCIÁ".
const char* nameAttribute(const run::RunState& state) {
    return state.language == text::kValencian ? "nombre_val" : "nombre_cas";
}

// A section that the step reads only with at least two elements.
} // namespace

// Rebuilds ASIGNOMT with one row per subject and fills exportState_.usedCodes and usedNames.
// AddDutyNames opens this same table and reads both lists, so this step must run first.
void ExportRun::BuildSubjectNames() {
    // Every run starts with both lists empty, whatever an unfinished earlier run left in them.
    exportState_.usedCodes.clear();
    exportState_.usedNames.clear();

    // The document is loaded from document_ once; later lookups in both steps work on it.
    const auto& document = builder::loadedDocument(document_);
    auto table = worktables::Table::rebuild(folder_, "ASIGNOMT", horvex::schemas::asignomt());
    const char* nameAttr = nameAttribute(state_);

    // Memo bookkeeping happens only when report.on(), because the memo feeds report texts only and
    // nothing written to the table.
    const run::StepReport report(state_.observer, texts::kSubjectNamesStep);
    if (report.on()) {
        memo().codeOrigin.clear();
        memo().nameOrigin.clear();
        // Room made once for every subject and duty (see KeyOwners::reserve).
        const std::size_t names = document.select("/centro/contenidos/contenido").count() +
                                  document.select("/centro/ocupaciones/ocupacion").count();
        // Both maps get the same room, the subject count plus the duty count, since both steps add
        // to them.
        memo().codeOrigin.reserve(names);
        memo().nameOrigin.reserve(names);
        // Emptied here, not in AddDutyNames, so the duty step appends to a map this step has
        // reset.
        memo().dutyNotWritten.clear();
    }

    const itaca::ElementList subjects = document.select("/centro/contenidos/contenido");
    // Told the count first. The loop below runs only with two or more subjects, so with none or
    // one the table is rebuilt and closed with no rows.
    builder::reportSmallSection(report, texts::kOneSubject, subjects.count());
    if (subjects.count() > 1) {
        for (std::size_t i = 0; i < subjects.count(); ++i) {
            const itaca::Element subject = subjects.item(i);
            const std::string itacaCode = subject.attr("codigo");
            const std::string name = subject.attr(nameAttr);
            // The code starts as the ITACA code and may be shortened below; itacaCode keeps the
            // original for ABREV_ITACA and the report.
            std::string code = itacaCode;

            // Tested before any shortening, so this is a repeat of the full ITACA code itself.
            const bool wasUsed = exportState_.usedCodes.contains(code);
            if (!exportState_.usedNames.contains(name)) {
                exportState_.usedNames.add(name);
                if (report.on())
                    memo().nameOrigin.emplace(
                        name, texts::subjectAsNameHolder(subject.position(), itacaCode));
                // Example: "ABCDEFGHIJKL" (12 characters) becomes "ABCDEFGH" plus "KL", that is
                // "ABCDEFGHKL", ten characters.
                if (code.size() > 10)
                    code = std::string(text::left(code, 8)) + std::string(text::right(code, 2));
            }
            // A subject code yields one row, the first one met; a shortened code that collides
            // with one already given yields none.
            if (wasUsed || exportState_.usedCodes.contains(code)) {
                // The lambda builds the text only when the report asks for it. Position 0 stands
                // for "no earlier owner found", as when codeOrigin was not filled.
                report.emit(wasUsed ? texts::kCodeRepeated : texts::kShortCodeRepeated, [&] {
                    // A repeat is looked up by its full ITACA code, a collision by the shortened
                    // code.
                    const auto origin = memo().codeOrigin.find(wasUsed ? itacaCode : code);
                    return texts::subjectCodeTaken(
                        subject.position(), itacaCode, wasUsed, code,
                        origin == memo().codeOrigin.end() ? 0 : origin->second);
                });
                continue;
            }
            // Registered before the row is written, so a later subject or duty with this code is
            // turned away.
            exportState_.usedCodes.add(code);
            if (report.on()) {
                memo().codeOrigin.emplace(code, subject.position());
                const auto where = [&] {
                    return run::elementAt(texts::kSubject, subject.position(), itacaCode);
                };
                // One `where` lambda locates the subject for all three fields and is called only
                // as needed.
                reportCut(report, table, "COD", code, where);
                reportCut(report, table, "NOMBRE", name, where);
                reportCut(report, table, "ABREV_ITACA", itacaCode, where);
            }

            table.append();
            table.setText("COD", code);
            // CODLARGO takes the first 10 characters of the name, where duty rows take 8.
            table.setText("CODLARGO", text::left(name, 10));
            table.setText("NOMBRE", name);
            // False marks a subject row; duty rows set it to true.
            table.setLogical("ESTAREA", false);
            table.setText("ABREV_ITACA", itacaCode);
            table.post();
        }
    }
    // Closed even when no row was appended.
    table.close();
}

// Appends one row per duty to the ASIGNOMT that BuildSubjectNames rebuilt, using its usedNames and
// usedCodes. It then clears both lists.
void ExportRun::AddDutyNames() {
    const auto& document = builder::loadedDocument(document_);
    auto table = worktables::Table::open(folder_, "ASIGNOMT");
    const char* nameAttr = nameAttribute(state_);

    const run::StepReport report(state_.observer, texts::kDutyNamesStep);

    const itaca::ElementList duties = document.select("/centro/ocupaciones/ocupacion");
    builder::reportSmallSection(report, texts::kOneDuty, duties.count());
    if (duties.count() > 1) {
        for (std::size_t i = 0; i < duties.count(); ++i) {
            const itaca::Element duty = duties.item(i);
            const std::string code = duty.attr("codigo");
            const std::string name = duty.attr(nameAttr);

            // A duty bearing the name of a subject or of an earlier duty is dropped.
            if (exportState_.usedNames.contains(name)) {
                // The reason is stored in dutyNotWritten inside the lambda, so an entry exists
                // only when emit calls it.
                report.emit(texts::kNameRepeated, [&] {
                    const auto origin = memo().nameOrigin.find(name);
                    std::string why = texts::dutyNameTaken(
                        name, origin == memo().nameOrigin.end() ? nullptr : &origin->second);
                    memo().dutyNotWritten.emplace(code, why);
                    return texts::dutyNotWritten(duty.position(), code, why, name);
                });
                continue;
            }
            exportState_.usedNames.add(name);
            if (report.on())
                memo().nameOrigin.emplace(name, texts::dutyAsNameHolder(duty.position(), code));

            // The key is "*" plus the last three characters of the duty code. Example: code
            // "10234" gives "*234".
            std::string key = "*" + std::string(text::right(code, 3));
            if (exportState_.usedCodes.contains(key)) {
                // On a clash the key keeps its first three characters and a fourth is tried.
                // Example: "*234" gives base "*23", then "*23A", "*23B", and so on.
                const std::string base(text::left(key, 3));
                bool found = false;
                // Candidates run over the byte values from 'A' (65) to 255, 191 in all, in that
                // order. The first one not yet used wins.
                for (int c = 'A'; c <= 255; ++c) {
                    std::string candidate = base + static_cast<char>(c);
                    if (!exportState_.usedCodes.contains(candidate)) {
                        key = std::move(candidate);
                        found = true;
                        break;
                    }
                }
                // All 191 candidates are taken: the run stops with an error that names the duty
                // and its position.
                if (!found)
                    throw Error("No queda ningún código libre para la ocupación '" +
                                text::toUtf8(code) + "' (" + text::toUtf8(name) +
                                "), elemento ocupacion " + std::to_string(duty.position()) +
                                " de /centro/ocupaciones: todos los códigos que empiezan por '" +
                                text::toUtf8(base) + "' están ocupados");
            }
            // Added whether or not it was renamed, so later duties and their candidates avoid it.
            exportState_.usedCodes.add(key);
            if (report.on()) {
                const auto where = [&] {
                    return run::elementAt(texts::kDuty, duty.position(), code);
                };
                reportCut(report, table, "NOMBRE", name, where);
                reportCut(report, table, "CODTAREA", code, where);
                reportCut(report, table, "ABREV_ITACA", code, where);
            }

            table.append();
            table.setText("COD", key);
            table.setText("CODLARGO", text::left(name, 8));
            table.setText("NOMBRE", name);
            table.setText("CODTAREA", code);
            table.setLogical("ESTAREA", true);
            table.setText("ABREV_ITACA", code);
            table.post();
        }
    }
    table.close();

    // The two lists serve these two steps only.
    exportState_.usedCodes.clear();
    exportState_.usedNames.clear();
}

} // namespace pelmira::exporting
