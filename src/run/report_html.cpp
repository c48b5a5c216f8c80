/*
 * Renders a ReportModel as a self-contained HTML page. It starts with inline CSS from kStyle and
 * the head: the title, an outcome box whose colour depends on completion, and a two-column table
 * of head items. Then comes either the nothing-reported sentence, or the summary, the folded
 * details and the total. Every text from the model or from words:: passes through htmlEscaped
 * before it is written, so markup comes only from the literals here. The sections follow
 * formatReport's order and counts, and both take the summary's grouping from summaryGroups.
 */
#include "run/report_html.h"

#include "run/report_words.h"

#include <vector>

namespace pelmira::run {

namespace {

// Embedded so the page needs no other file; .fin and .fin.error style the outcome box and
// table.datos the head table, the class names formatReportHtml writes.
constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:1.5em;max-width:60em}"
    "h1{font-size:1.4em}h2{font-size:1.2em;margin-top:1.5em}h3{font-size:1em;margin:1em 0 .3em}"
    "ul{margin:.2em 0 .6em}li{margin:.15em 0}summary{cursor:pointer;margin:.2em 0}"
    "details details{margin-left:1.5em}code{font-size:.95em}"
    ".fin{border-left:.3em solid #2a7;padding:.2em .8em;margin:1em 0}"
    ".fin.error{border-color:#c22;background:#fdf0f0}.fin p{margin:.3em 0}"
    "table.datos{border-collapse:collapse}table.datos th{text-align:left;padding:.1em 1em .1em 0;"
    "font-weight:normal;color:#444;vertical-align:top}";

} // namespace

// Copies byte by byte and replaces the four characters that would end text or a quoted attribute;
// every other byte, UTF-8 sequences included, passes unchanged. Example: a<b&"c" becomes
// a&lt;b&amp;&quot;c&quot;. The reserve is only a lower bound, since each replacement grows the
// output.
std::string htmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string formatReportHtml(const ReportModel& model) {
    // Escaped once and used twice: in <title> and in the visible <h1>.
    const std::string heading = htmlEscaped(model.head.title);
    std::string out = "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>" +
                      heading + "</title>\n<style>" + std::string(kStyle) +
                      "</style>\n</head>\n<body>\n<h1>" + heading + "</h1>\n";
    // The error class adds the red border and background of kStyle's .fin.error rule when the run
    // did not complete.
    out += model.head.completed ? "<div class=\"fin\">\n" : "<div class=\"fin error\">\n";
    for (const std::string& line : model.head.outcome)
        out += "<p>" + htmlEscaped(line) + "</p>\n";
    out += "</div>\n<table class=\"datos\">\n";
    for (const HeadItem& item : model.head.items)
        out += "<tr><th scope=\"row\">" + htmlEscaped(item.label) + "</th><td>" +
               htmlEscaped(item.value) + "</td></tr>\n";
    out += "</table>\n";

    // With no events the page ends here, with no summary, details or total.
    if (model.events == 0)
        return out + "<p>" + htmlEscaped(model.nothingReported) + "</p>\n</body>\n</html>\n";

    out += "<h2>" + htmlEscaped(words::kSummary) + "</h2>\n";
    // The nothing-to-fix sentence still comes before any rules or answers groups.
    if (model.toFix.empty())
        out += "<p>" + htmlEscaped(words::kNothingToFix) + "</p>\n";
    for (const SummaryGroup& group : summaryGroups(model)) {
        // Folded groups start closed in a <details> whose summary shows the heading and the line
        // count, e.g. "(12)"; open groups get an <h3> and a visible list.
        if (group.folded)
            out += "<details>\n<summary><strong>" + htmlEscaped(group.heading) + "</strong> (" +
                   std::to_string(group.lines.size()) + ")</summary>\n<ul>\n";
        else
            out += "<h3>" + htmlEscaped(group.heading) + "</h3>\n<ul>\n";
        for (const SummaryLine& line : group.lines)
            out += "<li>" + htmlEscaped(line.text) + "</li>\n";
        out += group.folded ? "</ul>\n</details>\n" : "</ul>\n";
    }

    out += "<h2>" + htmlEscaped(words::kDetails) + "</h2>\n";
    // Each step is a closed <details> holding one nested <details> per kind, indented by kStyle's
    // "details details" rule, and each kind lists its events' lines.
    for (const auto& step : model.details) {
        out += "<details>\n<summary>" + htmlEscaped(words::stepHeading(step)) + "</summary>\n";
        for (const auto& k : step.kinds) {
            out += "<details>\n<summary>" + htmlEscaped(words::kindLine(k)) + "</summary>\n<ul>\n";
            for (const auto* e : k.events)
                out += "<li>" + htmlEscaped(e->line()) + "</li>\n";
            out += "</ul>\n</details>\n";
        }
        out += "</details>\n";
    }
    out += "<p>" + htmlEscaped(words::total(model.events)) + "</p>\n</body>\n</html>\n";
    return out;
}

} // namespace pelmira::run
