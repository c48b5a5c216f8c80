#pragma once

// Values cut to their field. The export's tables keep the first characters of a text longer than
// its field; the report names every such value, with the field, its width and the table.

#include "export/report_texts.h"
#include "run/report.h"
#include "worktables/table.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmira::exporting {

// The width of the text field `field` of `table` (the name compared without regard to case), 0
// when the table has no such text field.
int textFieldWidth(const worktables::Table& table, std::string_view field);

// The event of a cp1252 `value` cut to `width` characters of `field`: "DNI 123456789012345
// recortado a 14 caracteres" at `location`. `cause`: the fault the cut is part of, when the
// caller knows one; else a code's cut or a text's, by the field.
run::EventText cutEvent(const worktables::Table& table, std::string_view field,
                        std::string_view value, int width, std::string location,
                        const run::ReportCause* cause = nullptr);

// Reports a cp1252 `value` that the text field `field` of `table` cannot hold whole. `where`
// gives the location; nothing is looked at while nobody listens. `cause` as for cutEvent.
template <class Where>
void reportCut(const run::StepReport& report, const worktables::Table& table,
               std::string_view field, std::string_view value, Where&& where,
               const run::ReportCause* cause = nullptr) {
    if (!report.on())
        return;
    const int width = textFieldWidth(table, field);
    if (width > 0 && value.size() > std::size_t(width))
        report.emit(texts::kCut,
                    [&] { return cutEvent(table, field, value, width, where(), cause); });
}

} // namespace pelmira::exporting
