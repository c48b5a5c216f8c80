#pragma once

// What the export steps note for the report of the steps after them, only while an observer
// listens: where a subject code or a name was first met, why a duty or a subject gave no row.

#include "export/export_run.h"
#include "export/report_texts.h"
#include "run/report.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace pelmira::exporting {

struct ReportMemo {
    // BuildSubjectNames: the contenido (1-based position) that took each code of UsedCodes.
    std::unordered_map<std::string, std::size_t> codeOrigin;
    // BuildSubjectNames and AddDutyNames: the element that first bore each name ("contenido 3").
    std::unordered_map<std::string, std::string> nameOrigin;
    // AddDutyNames: the duty codes that got no row, with why.
    std::unordered_map<std::string, std::string> dutyNotWritten;
    // BuildAssignments: for each contenido code and course (joined by '\x1f') that gave no row,
    // why; set only when BuildAssignments ran in this run.
    bool assignmentsBuilt = false;
    bool contenidosRead = false;
    std::unordered_map<std::string, NoRowsWhy> subjectWithoutRows;
    std::unordered_map<std::string, bool> subjectWithRows;
    // BuildCoursesAndGroups: the group codes that more than one group bears.
    std::unordered_set<std::string> repeatedGroupCodes;
};

inline std::string subjectKey(std::string_view code, std::string_view course) {
    return std::string(code).append(1, '\x1f').append(course);
}

} // namespace pelmira::exporting
