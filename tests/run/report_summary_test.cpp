// The summary of a report: how values are listed, how a cause's pattern reads for one and for
// many, how events are grouped and ordered; and the report's text and HTML forms around it.

#include "run/report.h"
#include "run/report_html.h"
#include "run/report_summary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace pelmira::run;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(ValueList, ListsSortsAndShortensValuesAsASentence) {
    struct Case {
        std::vector<std::string> values;
        std::string listed;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"A01"}, "A01"},
        {{"B", "A"}, "A y B"},
        {{"C", "A", "B", "A"}, "A, B y C"},
        // Numbers at the end sort by their value; three consecutive codes or more make a range.
        {{"LABORATORIO3", "LABORATORIO1", "LABORATORIO0", "LABORATORIO2"},
         "LABORATORIO0 a LABORATORIO3"},
        {{"AULA10", "AULA2", "AULA1"}, "AULA1, AULA2 y AULA10"},
        {{"A1", "A2", "A3", "B", "A5"}, "A1 a A3, A5 y B"},
        {{"9", "10", "11"}, "9 a 11"},
        {{"C09", "C10", "C11"}, "C09 a C11"},
        // Written with leading zeros, the numbers of a range keep their width.
        {{"C9", "C10", "C011"}, "C9, C10 y C011"},
        // Past six pieces, how many values are left; one piece more is shown instead.
        {{"a", "c", "e", "g", "i", "k", "m", "o", "q"}, "a, c, e, g, i, k y 3 más"},
        {{"a", "c", "e", "g", "i", "k", "m"}, "a, c, e, g, i, k y m"},
        {{"a", "c", "e", "g", "i", "k", "X1", "X2", "X3", "X4"}, "X1 a X4, a, c, e, g, i y k"},
        {{"a", "c", "e", "g", "i", "k", "m", "X1", "X2", "X3"}, "X1 a X3, a, c, e, g, i y 2 más"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueList(c.values), c.listed) << ::testing::PrintToString(c.values);
}

TEST(RenderCause, ChoosesTheFormsByTheCountOfEventsAndOfValues) {
    constexpr std::string_view pattern =
        "{n} [línea|líneas] sin aula: <el código|los códigos> {v} no <cabe|caben> en {s}";
    EXPECT_EQ(renderCause(pattern, 1, {"LAB0"}, "AULAT"),
              "1 línea sin aula: el código LAB0 no cabe en AULAT");
    EXPECT_EQ(renderCause(pattern, 254, {"LAB0"}, "AULAT"),
              "254 líneas sin aula: el código LAB0 no cabe en AULAT");
    EXPECT_EQ(renderCause(pattern, 254, {"LAB1", "LAB0"}, "AULAT"),
              "254 líneas sin aula: los códigos LAB0 y LAB1 no caben en AULAT");
    // Braces and brackets that are not a placeholder or a choice stay as written.
    EXPECT_EQ(renderCause("{x} [a] <b|c|d> [e|f", 2, {}, ""), "{x} [a] <b|c|d> [e|f");
    // A choice may hold placeholders.
    EXPECT_EQ(renderCause("[{s}|{s}s]", 3, {}, "aula"), "aulas");
}

constexpr ReportCause kLost{ReportCost::Lost, "{n} [línea se pierde|líneas se pierden]: {v}"};
constexpr ReportCause kEmpty{ReportCost::Empty, "{n} [línea|líneas] sin aula: {v}"};
constexpr ReportCause kCut{ReportCost::Cut, "{n} [texto recortado|textos recortados] en {s}: {v}"};
constexpr ReportCause kNote{ReportCost::Note, "{n} [nota|notas]: {v}"};

// An event of texts that live as long as the program.
ReportEvent event(const ReportCause* cause, std::string_view value, std::string_view subject = {},
                  std::string_view step = "Paso", std::string_view kind = "tipo",
                  std::string_view kindHeading = {}) {
    return ReportEvent{step, kind, "lugar", "mensaje", cause, value, subject, {}, kindHeading};
}

std::vector<std::string> texts(const std::vector<SummaryLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        out.push_back(l.text);
    return out;
}

TEST(Summarize, GroupsByCauseAndSubjectAndPutsTheMostSeriousFirst) {
    const std::vector<ReportEvent> events = {
        event(&kNote, "n1"), // 0
        event(&kCut, "ABCDEFGHIJK", "NOMBRE de AULAT"),
        event(&kEmpty, "LAB1"), // 2
        event(&kLost, "1A"),    // 3
        event(&kEmpty, "LAB0"), // 4
        event(&kCut, "XYZ", "DNI de PROFT"),
        event(&kEmpty, "LAB1"), // 6
        event(nullptr, "", "", "Paso", "recorte", "Textos recortados al ancho de su campo"),
        event(&kLost, ""), // 8: no value of its own
        event(&kLost, "1B"),
        event(&kCut, "ABCDEFGHIJKL", "NOMBRE de AULAT"),
    };
    const auto lines = summarize(events);
    EXPECT_THAT(texts(lines),
                ElementsAre("3 líneas se pierden: 1A y 1B", "3 líneas sin aula: LAB0 y LAB1",
                            "2 textos recortados en NOMBRE de AULAT: ABCDEFGHIJK y ABCDEFGHIJKL",
                            "1 texto recortado en DNI de PROFT: XYZ", "1 nota: n1",
                            "Textos recortados al ancho de su campo: 1"));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].cost, ReportCost::Lost);
    EXPECT_THAT(lines[0].events, ElementsAre(3, 8, 9));
    EXPECT_THAT(lines[1].events, ElementsAre(2, 4, 6));
    EXPECT_EQ(lines[4].cost, ReportCost::Note);
    EXPECT_EQ(lines[5].cost, ReportCost::Note);
    EXPECT_TRUE(summarize({}).empty());
}

} // namespace
