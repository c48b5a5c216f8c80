#pragma once

// The report as an HTML page that any browser shows without Pelmira: the head, the summary by
// group, then the details folded by step and kind (<details>), the same texts as the plain
// report.

#include "run/report_model.h"

#include <string>
#include <string_view>

namespace pelmira::run {

// `text` with &, <, > and " written as entities.
std::string htmlEscaped(std::string_view text);

} // namespace pelmira::run
