// The report model: built once when a run ends, from its events and facts; every view reads it.
// Its words are in report_words.cpp.

#include "run/report_model.h"

#include "run/report_words.h"

#include <algorithm>
#include <utility>

namespace pelmira::run {

// Fills the head from the run facts and end, splits summarize()'s lines into the three groups in
// the order they come, and records the event count.
ReportModel buildReportModel(const RunReport& report, ReportRun run, const RunEnd& end) {
    ReportModel model;
    model.head.title = reportTitle(run);
    // Only Completed counts as completed; InputMissing and Failed both give the error styling and
    // the not-completed wording.
    model.head.completed = end.outcome == RunEnd::Outcome::Completed;
    model.head.outcome = outcomeLines(report.runFacts(), run, end);
    model.head.items = headItems(report.runFacts(), run, end);
    for (SummaryLine& line : summarize(report.events())) {
        switch (line.group) {
        case ReportGroup::Fix:
            model.toFix.push_back(std::move(line));
            break;
        case ReportGroup::Rules:
            model.rules.push_back(std::move(line));
            break;
        case ReportGroup::Answers:
            model.answers.push_back(std::move(line));
            break;
        }
    }
    // ITACA's causes first, then Horvex's, each as summarize() ordered them.
    std::stable_sort(model.toFix.begin(), model.toFix.end(),
                     [](const SummaryLine& a, const SummaryLine& b) { return a.place < b.place; });
    model.details = reportDetails(report.events());
    model.events = report.events().size();
    // nothingReported is set only for a report with no events, which is also the only case in
    // which the views print it instead of the summary and details.
    if (model.events == 0)
        model.nothingReported = nothingReported(model.head.completed);
    return model;
}

// The ITACA and Horvex groups are filtered out of toFix by place and stay open; rules and answers
// are appended whole and folded. Example: toFix with only Horvex lines plus some rules gives two
// groups, the Horvex heading then the rules heading.
std::vector<SummaryGroup> summaryGroups(const ReportModel& model) {
    std::vector<SummaryGroup> groups;
    for (const FixPlace place : {FixPlace::Itaca, FixPlace::Horvex}) {
        SummaryGroup group{std::string(fixHeading(place)), {}, false};
        for (const SummaryLine& line : model.toFix)
            if (line.place == place)
                group.lines.push_back(line);
        if (!group.lines.empty())
            groups.push_back(std::move(group));
    }
    if (!model.rules.empty())
        groups.push_back({std::string(rulesHeading()), model.rules, true});
    if (!model.answers.empty())
        groups.push_back({std::string(answersHeading()), model.answers, true});
    return groups;
}

} // namespace pelmira::run
