/*
 * Measures a table's text fields and builds the report event for a value cut to one; a cause the
 * caller passes wins, otherwise causeOfCut picks a text cut for name and description fields and a
 * code cut for the rest.
 */
#include "export/cut_report.h"

#include "export/report_texts.h"
#include "text/text.h"

#include <utility>

namespace pelmira::exporting {

namespace {

// The fields that hold a name or a description; every other one holds a code.
const run::ReportCause& causeOfCut(std::string_view field) {
    // Compared with case: "DESCRIP" gives textCut, "descrip" or "CLAVE" gives codeCut.
    for (const std::string_view text : {"NOMBRE", "DESCRIP", "ESTUD", "F_TOMAPOS"})
        if (field == text)
            return causes::textCut;
    return causes::codeCut;
}

} // namespace

int textFieldWidth(const worktables::Table& table, std::string_view field) {
    // Only type 'C' fields count, so a non-text field of that name yields 0 and reportCut stays
    // silent.
    for (const auto& f : table.fields())
        if (f.type == 'C' && text::equalsIgnoreCase(f.name, field, text::CaseRule::Cp1252))
            return f.length;
    return 0;
}

run::EventText cutEvent(const worktables::Table& table, std::string_view field,
                        std::string_view value, int width, std::string location,
                        const run::ReportCause* cause) {
    return texts::valueCut(field, value, width, std::move(location), table.name(),
                           cause ? *cause : causeOfCut(field));
}

} // namespace pelmira::exporting
