#pragma once

// The report of one run as every view shows it, built once when the run has ended, completed or
// not: the head (what the run worked on, how it ended, what it left and what to do next), the
// summary in three groups (what to put right, what the exchange does not carry by its rules,
// what follows from the answers and the template) and the details by step. The text and HTML
// renderers and the report window read it; none of them words anything of its own: the words
// are report_words.h's.

#include "run/report.h"
#include "run/report_summary.h"

#include <cstddef>
#include <string>
#include <vector>

namespace pelmira::run {

// Which run the report is about.
enum class ReportRun {
    Export,
    Check, // the export into a scratch folder of pelmira-cli check
    Import,
};

// How the run ended, as its front end saw it.
struct RunEnd {
    enum class Outcome {
        Completed,
        InputMissing, // the missing-file message was shown
        Failed,       // an error ended it
    };
    Outcome outcome = Outcome::Completed;
    std::string error;    // the error's message (UTF-8), when Failed
    std::string dateText; // when the report was made, as the user's system writes dates
};

// One item of the head: "Archivo", "/datos/centro.xml".
struct HeadItem {
    std::string label;
    std::string value;
};

struct ReportHead {
    std::string title;                // "Informe de la exportación"
    bool completed = false;           // the run completed
    std::vector<std::string> outcome; // how it ended, the state it left, what to do: first
    std::vector<HeadItem> items;      // file, centre, template, answers, language, date, version
};

// One group of the summary as every view shows it: its heading, its lines, and whether it
// starts folded (what needs no fix does).
struct SummaryGroup {
    std::string heading;
    std::vector<SummaryLine> lines;
    bool folded = false;
};

struct ReportModel {
    ReportHead head;
    std::vector<SummaryLine> toFix;   // headline: toFix.size()
    std::vector<SummaryLine> rules;   // what the exchange does not carry by its own rules
    std::vector<SummaryLine> answers; // what follows from the answers and the template
    std::vector<ReportStepBlock> details;
    std::size_t events = 0;
    // What the report says when it has no event ("Sin avisos: ..."); empty when it has some.
    std::string nothingReported;
};

ReportModel buildReportModel(const RunReport& report, ReportRun run, const RunEnd& end);

// The summary's groups in the order every view shows them, the empty ones left out: to fix in
// ITACA, to fix in Horvex, the exchange's rules, the answers.
std::vector<SummaryGroup> summaryGroups(const ReportModel& model);

// The report as text (pelmira-cli, "Guardar…" as .txt) and as a web page.
std::string formatReport(const ReportModel& model);
std::string formatReportHtml(const ReportModel& model);

} // namespace pelmira::run
