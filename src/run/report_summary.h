#pragma once

// The summary at the top of every report, for the person who has to act on it: the events
// grouped by what they cost (ReportCost, the most serious first) and by their cause, one line
// per cause that counts its events and names the values that caused them.

#include "run/report.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pelmira::run {

struct SummaryLine {
    ReportCost cost;
    ReportGroup group;
    FixPlace place;
    std::string text;                // "254 líneas de horario sin aula: los códigos ..."
    std::vector<std::size_t> events; // the positions of its events in the report, in order
};

// One line per fault (ReportRoot) and per other cause and subject (an event without a cause: per
// kind, with the exchange's rules), by group, then by cost, and within a cost the line with most
// events first (the first reported first when they tie). A fault's line takes the cost of its
// most serious cause.
std::vector<SummaryLine> summarize(const std::vector<ReportEvent>& events);

// The heading of the summary's block of one cost: "Datos que se pierden", ...
std::string_view costHeading(ReportCost cost);

// Distinct values for a sentence, sorted as people sort codes (AULA2 before AULA10): "A", "A y
// B", "A, B y C"; three or more codes that differ only by consecutive numbers at their end as
// "LAB0 a LAB3"; past `limit` pieces, "y 12 más".
std::string valueList(std::vector<std::string> values, std::size_t limit = 6);

// A cause's pattern with its counts, values and subject filled in (see ReportCause).
std::string renderCause(std::string_view pattern, std::size_t events,
                        const std::vector<std::string>& values, std::string_view subject);

} // namespace pelmira::run
