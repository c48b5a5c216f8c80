#include "run/report_html.h"

#include "run/report_summary.h"

#include <optional>

namespace pelmira::run {

namespace {

constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:1.5em;max-width:60em}"
    "h1{font-size:1.4em}h2{font-size:1.2em;margin-top:1.5em}h3{font-size:1em;margin:1em 0 .3em}"
    "ul{margin:.2em 0 .6em}li{margin:.15em 0}summary{cursor:pointer;margin:.2em 0}"
    "details details{margin-left:1.5em}code{font-size:.95em}";

} // namespace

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

std::string formatReportHtml(const std::vector<ReportEvent>& events, std::string_view title) {
    const std::string heading = htmlEscaped(title);
    std::string out = "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>" +
                      heading + "</title>\n<style>" + std::string(kStyle) +
                      "</style>\n</head>\n<body>\n<h1>" + heading + "</h1>\n";
    if (events.empty()) {
        out += "<p>Sin avisos: no se ha descartado, recortado ni dejado vacío nada.</p>\n"
               "</body>\n</html>\n";
        return out;
    }

    out += "<h2>Resumen</h2>\n";
    std::optional<ReportCost> current;
    for (const auto& line : summarize(events)) {
        if (line.cost != current) {
            if (current)
                out += "</ul>\n";
            current = line.cost;
            out += "<h3>" + htmlEscaped(costHeading(line.cost)) + "</h3>\n<ul>\n";
        }
        out += "<li>" + htmlEscaped(line.text) + "</li>\n";
    }
    out += "</ul>\n";

    out += "<h2>Detalle</h2>\n";
    for (const auto& step : reportDetails(events)) {
        out += "<details>\n<summary>" + htmlEscaped(step.step) + " (" + noticeCount(step.count()) +
               ")</summary>\n";
        for (const auto& k : step.kinds) {
            out += "<details>\n<summary>" + htmlEscaped(kindHeading(k.kind)) + " [" +
                   htmlEscaped(k.kind) + "]: " + std::to_string(k.events.size()) +
                   "</summary>\n<ul>\n";
            for (const auto* e : k.events)
                out += "<li>" + htmlEscaped(e->line()) + "</li>\n";
            out += "</ul>\n</details>\n";
        }
        out += "</details>\n";
    }
    out += "<p>Total: " + noticeCount(events.size()) + ".</p>\n</body>\n</html>\n";
    return out;
}

} // namespace pelmira::run
