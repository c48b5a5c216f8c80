#include "export/cut_report.h"

#include "text/text.h"

#include <utility>

namespace pelmira::exporting {

namespace {

const run::ReportCause kCutCause{run::ReportCost::Cut,
                                 "{n} [texto recortado|textos recortados] a los {s}: {v}"};

} // namespace

int textFieldWidth(const worktables::Table& table, std::string_view field) {
    for (const auto& f : table.fields())
        if (f.type == 'C' && text::equalsIgnoreCase(f.name, field, text::CaseRule::Cp1252))
            return f.length;
    return 0;
}

run::EventText cutEvent(const worktables::Table& table, std::string_view field,
                        std::string_view value, int width, std::string location) {
    const std::string fieldName(field);
    return run::EventText{
        std::move(location),
        fieldName + " " + text::toUtf8(value) + " recortado a " + std::to_string(width) +
            " caracteres",
        &kCutCause,
        text::toUtf8(value),
        std::to_string(width) + " caracteres de " + fieldName + " en " + table.name(),
    };
}

} // namespace pelmira::exporting
