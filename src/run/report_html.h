#pragma once

// The report as an HTML page that any browser shows without Pelmira: the summary, then the
// details folded by step and kind (<details>), the same texts as the plain report.

#include "run/report.h"

#include <string>
#include <string_view>
#include <vector>

namespace pelmira::run {

std::string formatReportHtml(const std::vector<ReportEvent>& events, std::string_view title);

// `text` with &, <, > and " written as entities.
std::string htmlEscaped(std::string_view text);

} // namespace pelmira::run
