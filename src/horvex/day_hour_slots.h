#pragma once

// DIASHORAST, the grid of the school week that Horvex plans in: the export run's tenth step, and
// the import run's rebuild for the template it was given.

#include "worktables/workfolder.h"

#include <string>
#include <string_view>
#include <vector>

namespace pelmira::run {
class RunObserver;
} // namespace pelmira::run

namespace pelmira::horvex {

// Rebuilds DIASHORAST in `folder`: every period line of `periodList` (cp1252, slot by slot) on
// each of the seven days, each row carrying `templateCode`. `language` is the text of the
// language selector: the day names are Castilian when it is exactly "CASTELLANO", else
// Valencian. `observer`, when there is one, is told about periods that end before they start.
void BuildDayHourSlots(const worktables::WorkFolder& folder,
                       const std::vector<std::string>& periodList, std::string_view templateCode,
                       std::string_view language, run::RunObserver* observer);

} // namespace pelmira::horvex
