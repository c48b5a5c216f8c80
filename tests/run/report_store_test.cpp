// The report keeps every event's texts as they were given, also when one repeats the texts of the
// event before (kept once for both) and after the report is moved.

#include "run/report.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace pelmira::run {
namespace {

const ReportCause kCause{ReportCost::Note, "una causa"};

TEST(RunReport, KeepsEachEventsTextsWhetherTheyRepeatOrNot) {
    struct Given {
        std::string location, message, value, subject;
    };
    const std::vector<Given> given = {
        {"horario_grupo 1", "no se cuenta, es de la plantilla P2", "P2", "P1"},
        {"horario_grupo 2", "no se cuenta, es de la plantilla P2", "P2", "P1"},
        {"horario_grupo 3", "no se cuenta, es de la plantilla P3", "P3", "P1"},
        {"horario_grupo 3", "no se cuenta, es de la plantilla P3", "", ""},
        {"horario_grupo 4", "no se cuenta, es de la plantilla P2", "P2", "P1"},
        {"", "", "", ""},
    };
    RunReport report;
    for (const Given& g : given) {
        // Texts that live only for the call, as the steps' buffers do.
        std::string location = g.location, message = g.message, value = g.value,
                    subject = g.subject;
        report.event(
            ReportEvent{"Paso", "otra_plantilla", location, message, &kCause, value, subject});
        location.assign(location.size(), '#');
        message.assign(message.size(), '#');
    }
    const RunReport moved = std::move(report);
    ASSERT_EQ(moved.events().size(), given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
        const ReportEvent& e = moved.events()[i];
        EXPECT_EQ(e.location, given[i].location) << i;
        EXPECT_EQ(e.message, given[i].message) << i;
        EXPECT_EQ(e.value, given[i].value) << i;
        EXPECT_EQ(e.subject, given[i].subject) << i;
        EXPECT_EQ(e.step, "Paso");
    }
}

} // namespace
} // namespace pelmira::run
