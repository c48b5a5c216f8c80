// The report as plain text: pelmira-cli's --report and check, and "Guardar…" as .txt.

#include "run/report_model.h"
#include "run/report_words.h"

namespace pelmira::run {

// Same sections as formatReportHtml, indented instead of nested: two spaces for group headings and
// kind lines, four for summary lines and events, each on its own line; texts go out unescaped.
std::string formatReport(const ReportModel& model) {
    std::string out = model.head.title + "\n\n";
    for (const std::string& line : model.head.outcome)
        out += line + "\n";
    out += "\n";
    for (const HeadItem& item : model.head.items)
        out += item.label + ": " + item.value + "\n";
    out += "\n";

    // No events: the text ends with the nothingReported sentence, without summary, details or
    // total.
    if (model.events == 0)
        return out + model.nothingReported + "\n";

    out.append(words::kSummary).append("\n");
    if (model.toFix.empty())
        out.append("  ").append(words::kNothingToFix).append("\n");
    // Folded groups print like open ones, since plain text cannot fold.
    for (const SummaryGroup& group : summaryGroups(model)) {
        out += "  " + group.heading + "\n";
        for (const SummaryLine& line : group.lines)
            out += "    - " + line.text + "\n";
    }

    out.append("\n").append(words::kDetails).append("\n");
    for (const auto& step : model.details) {
        out += "\n" + words::stepHeading(step) + "\n";
        for (const auto& k : step.kinds) {
            out += "  " + words::kindLine(k) + "\n";
            for (const auto* e : k.events)
                out += "    " + e->line() + "\n";
        }
    }
    out += "\n" + words::total(model.events) + "\n";
    return out;
}

} // namespace pelmira::run
