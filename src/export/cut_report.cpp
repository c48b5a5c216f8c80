#include "export/cut_report.h"

#include "text/text.h"

#include <utility>

namespace pelmira::exporting {

namespace {

// A code cut to its field may stop matching, and the user can shorten it; a name or a
// description cut to its field only reads shorter in Horvex.
const run::ReportCause kCodeCut{.cost = run::ReportCost::Cut,
                                .summary =
                                    "{n} [código recortado|códigos recortados] a los {s}: {v}",
                                .fix = "Si Horvex debe distinguirlos, acórtelos en ITACA."};
const run::ReportCause kTextCut{.cost = run::ReportCost::Cut,
                                .summary = "{n} [texto recortado|textos recortados] a los {s}: {v}",
                                .group = run::ReportGroup::Rules};

const run::ReportCause& causeOfCut(std::string_view field) {
    for (const std::string_view text : {"NOMBRE", "DESCRIP", "ESTUD", "F_TOMAPOS"})
        if (field == text)
            return kTextCut;
    return kCodeCut;
}

} // namespace

int textFieldWidth(const worktables::Table& table, std::string_view field) {
    for (const auto& f : table.fields())
        if (f.type == 'C' && text::equalsIgnoreCase(f.name, field, text::CaseRule::Cp1252))
            return f.length;
    return 0;
}

run::EventText cutEvent(const worktables::Table& table, std::string_view field,
                        std::string_view value, int width, std::string location,
                        const run::ReportCause* cause) {
    const std::string fieldName(field);
    return run::EventText{
        std::move(location),
        fieldName + " " + text::toUtf8(value) + " recortado a " + std::to_string(width) +
            " caracteres",
        cause ? cause : &causeOfCut(field),
        text::toUtf8(value),
        std::to_string(width) + " caracteres de " + fieldName + " en " + table.name(),
    };
}

} // namespace pelmira::exporting
