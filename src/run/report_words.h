#pragma once

// The words of the report that both runs share: the head, the titles and headings, the layout's
// fixed words and the closing box's line (report_words.cpp holds them all). Each run words its
// own steps, kinds of event, causes and event texts in its report_texts.h.

#include "run/report.h"
#include "run/report_model.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelmira::run {

// The fixed words of the report's layout, the same in every view.
namespace words {
inline constexpr std::string_view kSummary = "Resumen";
inline constexpr std::string_view kDetails = "Detalle";
inline constexpr std::string_view kNothingToFix = "Nada que corregir.";
inline constexpr std::string_view kHeadItems = "Datos de la transformación";
// An empty value in a message.
inline constexpr std::string_view kEmptyValue = "(vacío)";
// "Total: 12 avisos."
std::string total(std::size_t events);
// "Aulas (7 avisos)"
std::string stepHeading(const ReportStepBlock& step);
// "Aulas que no están en AULAT: 254"
std::string kindLine(const ReportKindBlock& kind);
// Between the items of a list: ", ", and " y " before the last.
std::string listJoint(bool last);
// A run of consecutive codes: "LAB0 a LAB3".
std::string valueRun(const std::string& first, const std::string& last);
// The values a list leaves out: "12 más".
std::string more(std::size_t rest);
} // namespace words

// "Informe de la exportación", ...
std::string reportTitle(ReportRun run);

// The head: how the run ended, the state it left and what to do; then what it worked on and
// with what.
std::vector<std::string> outcomeLines(const RunFacts& facts, ReportRun run, const RunEnd& end);
std::vector<HeadItem> headItems(const RunFacts& facts, ReportRun run, const RunEnd& end);

// The ITACA file a run found missing, as the head names it; `path` UTF-8.
std::string missingItacaFile(const std::string& path);

// What a report without events says ("Sin avisos: ..."), for a run that completed or not.
std::string nothingReported(bool completed);

// The headings of the summary's groups.
std::string_view fixHeading(FixPlace place); // "Qué corregir en ITACA"
std::string_view rulesHeading();
std::string_view answersHeading();

// The closing box's second line: how many things to put right, and briefly what the rest is.
std::string closingLine(const ReportModel& model);

} // namespace pelmira::run
