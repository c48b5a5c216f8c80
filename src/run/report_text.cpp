// The report as plain text: pelmira-cli's --report and check, and "Guardar…" as .txt.

#include "run/report_model.h"

namespace pelmira::run {

namespace {

void summaryGroup(std::string& out, std::string_view heading,
                  const std::vector<SummaryLine>& lines) {
    if (lines.empty())
        return;
    out.append("  ").append(heading).append("\n");
    for (const SummaryLine& line : lines)
        out.append("    - ").append(line.text).append("\n");
}

} // namespace

std::string formatReport(const ReportModel& model) {
    std::string out = model.head.title + "\n\n";
    for (const std::string& line : model.head.outcome)
        out += line + "\n";
    out += "\n";
    for (const HeadItem& item : model.head.items)
        out += item.label + ": " + item.value + "\n";
    out += "\n";

    if (model.events == 0) {
        out += model.head.completed
                   ? "Sin avisos: no se ha descartado, recortado ni dejado vacío nada.\n"
                   : "Hasta donde llegó, no se había descartado, recortado ni dejado vacío "
                     "nada.\n";
        return out;
    }

    out += "Resumen\n";
    if (model.toFix.empty())
        out += "  Nada que corregir.\n";
    std::vector<SummaryLine> itaca, horvex;
    for (const SummaryLine& line : model.toFix)
        (line.place == FixPlace::Horvex ? horvex : itaca).push_back(line);
    summaryGroup(out, fixHeading(FixPlace::Itaca), itaca);
    summaryGroup(out, fixHeading(FixPlace::Horvex), horvex);
    summaryGroup(out, rulesHeading(), model.rules);
    summaryGroup(out, answersHeading(), model.answers);

    out += "\nDetalle\n";
    for (const auto& step : model.details) {
        out += "\n" + std::string(stepTitle(step.step)) + " (" + noticeCount(step.count()) + ")\n";
        for (const auto& k : step.kinds) {
            out += "  " + std::string(kindHeading(k.kind)) + ": " +
                   std::to_string(k.events.size()) + "\n";
            for (const auto* e : k.events)
                out += "    " + e->line() + "\n";
        }
    }
    out += "\nTotal: " + noticeCount(model.events) + ".\n";
    return out;
}

} // namespace pelmira::run
