/*
 * Table-driven tests of TemplateChooser. Each case loads an XML fixture and builds a chooser in
 * export or import mode, with the main window's language text and, in import mode, a proposal
 * function. It then activates the chooser, applies the user's edits and checks the listed codes,
 * the chosen text, both labels, the period lines and the result. Failures raised by activation or
 * by edits are caught and only the last message is kept, so a case can check both the error and
 * the state it left. Further tests cover periodLine's fixed layout, when the language is taken, a
 * failed proposal and a null document.
 */
#include "itaca/chooser.h"
#include "text/error.h"
#include "text/text.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace pelmira;
using namespace pelmira::itaca;

namespace {

using Lines = std::vector<std::string>;

// Loads a fixture by file name from the ITACA_TEST_DATA folder and hands back the shared,
// read-only document the chooser takes.
std::shared_ptr<const ItacaDocument> fixture(const std::string& name) {
    return ItacaDocument::load(std::filesystem::path(ITACA_TEST_DATA) / name);
}

// Copied into std::string so that they can fill ChooserCase::language and compare with EXPECT_EQ
// as text.
const std::string kValencian(text::kValencian);
const std::string kCastilian(text::kCastilian);
// The exact texts that label9Caption() and prompt() must give in each mode; EdgeCases checks them
// for every case.
const std::string kExportCaption = "Recoger Textos en: -------------->";
const std::string kImportCaption = "EXPORTACI\xD3N A ITACA";
const std::string kExportPrompt =
    "Seleccione la Plantilla Horaria que quiere aplicar a su Horario en Horvex.";
const std::string kImportPrompt =
    "Seleccione la Plantilla Horaria que quiere aplicar para Exportar su Horario a ITACA.";

// Each row is order, start, end and the expected line. A one-character order gets one leading
// blank, two or three characters fill the field, "1234" keeps only its first three, and an empty
// order leaves just the " de " separator. Times are never padded, so "8:00" stays four characters.
TEST(PeriodLine, FixedPositions) {
    const std::vector<std::vector<std::string>> cases = {
        {"3", "09:50", "10:45", " 3 de 09:50 a 10:45"},
        {"12", "09:50", "10:45", "12 de 09:50 a 10:45"},
        {"123", "09:50", "10:45", "123 de 09:50 a 10:45"},
        {"1234", "09:50", "10:45", "123 de 09:50 a 10:45"},
        {"", "09:50", "10:45", " de 09:50 a 10:45"},
        {"1", "8:00", "8:50", " 1 de 8:00 a 8:50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(periodLine(c[0], c[1], c[2]), c[3]);
    // The line is two characters of order, " de " (4), "09:50" (5), " a " (3) and "10:45" (5): 2 +
    // 4 + 5 + 3 + 5 = 19.
    EXPECT_EQ(periodLine("3", "09:50", "10:45").size(), 19u);
}

// The user's edits after activation.
struct Edit {
    // Template edits go to setTemplateText and Language edits go to setLanguageText, in the order
    // listed.
    enum Kind { Template, Language } kind;
    std::string text;
};

// The chooser's state after activation and every edit. nombre is compared with descriptionLabel()
// and turno with shiftLabel(); "-" is what both labels show when no template matches.
struct Expected {
    Lines codes;
    std::string templateText;
    std::string nombre;
    std::string turno;
    Lines periods;
};

// language is the main window's text given to the constructor. Every case has a proposal, but it
// is only used when mode is Import.
struct ChooserCase {
    const char* name;
    const char* fixture;
    TemplateChooser::Mode mode;
    std::string language;
    std::optional<std::string> proposal; // import mode; nullopt: the proposal throws
    std::vector<Edit> edits;
    Expected expected;
    std::string error; // part of the last error raised, empty when none
};

// The period lines that templates M1 and T2 of the fixtures are expected to produce. kTwoCodes is
// the code list those fixtures give.
const Lines kM1 = {" 1 de 08:00 a 08:55", " 2 de 08:55 a 09:50"};
const Lines kT2 = {" 1 de 15:00 a 15:55", " 2 de 15:55 a 16:50", " 3 de 16:50 a 17:45"};
const Lines kTwoCodes = {"M1", "T2", "S3"};

// Builds orders 1 to 12 with hour order + 7. Order 1 gives " 1 de 08:00 a 08:55" and order 12
// gives "12 de 19:00 a 19:55". The blank that pads one-digit orders is what places them before 10,
// 11 and 12 in the expected list.
Lines twelvePeriods() {
    Lines lines;
    for (int order = 1; order <= 12; ++order) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%2d de %02d:00 a %02d:55", order, order + 7, order + 7);
        lines.emplace_back(buf);
    }
    return lines;
}

// When no template matches, both labels show "-". That happens for "ZZ", for " T2" (compared with
// its leading blank) and for an empty import proposal. In chooser_duplicate.xml two templates
// share M1, and the later one's labels and periods are expected. The broken fixtures expect what
// was read before the failing element: one code, or one period line.
std::vector<ChooserCase> cases() {
    using M = TemplateChooser::Mode;
    using E = Edit;
    return {
        {"one template keeps the labels",
         "chooser_one.xml",
         M::Export,
         kValencian,
         "",
         {},
         {{"M1"}, "M1", "-", "-", kM1},
         ""},
        {"first of two selected",
         "chooser_two.xml",
         M::Export,
         kValencian,
         "",
         {},
         {kTwoCodes, "M1", "Horari de mat\xED", "Mat\xED", kM1},
         ""},
        {"second of two chosen",
         "chooser_two.xml",
         M::Export,
         kValencian,
         "",
         {{E::Template, "T2"}},
         {kTwoCodes, "T2", "Horari de vesprada", "Vesprada", kT2},
         ""},
        {"language changed to Castilian",
         "chooser_two.xml",
         M::Export,
         kValencian,
         "",
         {{E::Template, "T2"}, {E::Language, kCastilian}},
         {kTwoCodes, "T2", "Horario de tarde", "Vesprada", kT2},
         ""},
        {"main window already Castilian",
         "chooser_two.xml",
         M::Export,
         kCastilian,
         "",
         {},
         {kTwoCodes, "M1",
          "Horario de ma\xF1"
          "ana",
          "Mat\xED", kM1},
         ""},
        {"a text that is not exactly the Valencian item",
         "chooser_two.xml",
         M::Export,
         "valenci\xE1",
         "",
         {},
         {kTwoCodes, "M1",
          "Horario de ma\xF1"
          "ana",
          "Mat\xED", kM1},
         ""},
        {"no Monday period",
         "chooser_two.xml",
         M::Export,
         kValencian,
         "",
         {{E::Template, "S3"}},
         {kTwoCodes, "S3", "Dissabte", "Cap de setmana", {}},
         ""},
        {"orders 1 to 12 sort blank first",
         "chooser_twelve.xml",
         M::Export,
         kValencian,
         "",
         {},
         {{"D", "N"}, "D", "Di\xFCrn", "Dia", twelvePeriods()},
         ""},
        {"orders of three and four characters",
         "chooser_twelve.xml",
         M::Export,
         kValencian,
         "",
         {{E::Template, "N"}},
         {{"D", "N"}, "N", "Nocturn", "Nit", {"100 de 21:00 a 21:50", "123 de 8:00 a 8:50"}},
         ""},
        {"a single period element leaves the list alone",
         "chooser_single_period.xml",
         M::Export,
         kValencian,
         "",
         {},
         {{"M1", "T2"}, "M1", "Mat\xED", "Mat\xED", {}},
         ""},
        {"typed code matching nothing",
         "chooser_two.xml",
         M::Export,
         kValencian,
         "",
         {{E::Template, "ZZ"}},
         {kTwoCodes, "ZZ", "-", "-", {}},
         ""},
        {"typed code compared untrimmed",
         "chooser_two.xml",
         M::Export,
         kValencian,
         "",
         {{E::Template, " T2"}},
         {kTwoCodes, " T2", "-", "-", {}},
         ""},
        {"later template of the same code wins",
         "chooser_duplicate.xml",
         M::Export,
         kValencian,
         "",
         {},
         {{"M1", "M1"}, "M1", "Segona", "Vesprada", {" 2 de 08:55 a 09:50", " 2 de 08:55 a 09:50"}},
         ""},
        {"import proposes the recorded template",
         "chooser_two.xml",
         M::Import,
         kValencian,
         "T2",
         {},
         {kTwoCodes, "T2", "Horari de vesprada", "Vesprada", kT2},
         ""},
        {"import with an empty DIASHORAST",
         "chooser_two.xml",
         M::Import,
         kValencian,
         "",
         {},
         {kTwoCodes, "", "-", "-", {}},
         ""},
        {"import proposal fails",
         "chooser_two.xml",
         M::Import,
         kCastilian,
         std::nullopt,
         {},
         {{}, "", "-", "-", {}},
         "DIASHORAST"},
        {"template without code stops activation",
         "chooser_broken.xml",
         M::Export,
         kValencian,
         "",
         {},
         {{"M1"}, "", "-", "-", {}},
         "Falta el atributo 'codigo' en el elemento plantilla_horario 2 de "
         "/centro/plantillas_horario"},
        {"period without end time stops the list",
         "chooser_broken_period.xml",
         M::Export,
         kValencian,
         "",
         {},
         {{"M1", "T2"}, "M1", "Mat\xED", "Mat\xED", {" 2 de 08:55 a 09:50"}},
         "Falta el atributo 'hora_hasta' en el elemento sesion_horario 2 de "
         "/centro/sesiones_horario"},
        {"day read only for the chosen template",
         "chooser_two.xml",
         M::Export,
         kValencian,
         "",
         {{E::Template, "OTRA"}},
         {kTwoCodes, "OTRA", "-", "-", {}},
         "Falta el atributo 'dia_semana' en el elemento sesion_horario 10"},
    };
}

TEST(TemplateChooser, EdgeCases) {
    for (const ChooserCase& c : cases()) {
        SCOPED_TRACE(c.name);
        // Stays empty in export mode. In import mode the lambda returns the recorded code, or
        // throws the Error a table that cannot be opened would raise when the case's proposal is
        // nullopt.
        std::function<std::string()> proposal;
        if (c.mode == TemplateChooser::Mode::Import)
            proposal = [&]() -> std::string {
                if (!c.proposal)
                    throw Error("No se puede abrir la tabla DIASHORAST");
                return *c.proposal;
            };
        TemplateChooser chooser(c.mode, fixture(c.fixture), c.language, proposal);
        std::string error;
        // Catches only Error and overwrites the message, so `error` ends up holding the last
        // failure. Later edits still run after a failure. The failure may come from an edit rather
        // than from activation, as when switching to "OTRA" reaches a period without dia_semana.
        auto guarded = [&](auto&& step) {
            try {
                step();
            } catch (const Error& e) {
                error = e.what();
            }
        };
        guarded([&] { chooser.activate(); });
        for (const Edit& edit : c.edits)
            guarded([&] {
                if (edit.kind == Edit::Template)
                    chooser.setTemplateText(edit.text);
                else
                    chooser.setLanguageText(edit.text);
            });

        // An empty fragment demands that nothing was raised. Otherwise the last message must
        // contain it, for example "DIASHORAST" from the throwing proposal.
        if (c.error.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Checked even after a failure, so each case also fixes what a failed step leaves in the
        // chooser.
        EXPECT_EQ(chooser.templateCodes(), c.expected.codes);
        EXPECT_EQ(chooser.templateText(), c.expected.templateText);
        EXPECT_EQ(chooser.descriptionLabel(), c.expected.nombre);
        EXPECT_EQ(chooser.shiftLabel(), c.expected.turno);
        EXPECT_EQ(chooser.periods(), c.expected.periods);

        // Caption, prompt and language visibility depend only on the mode: import hides the
        // language.
        const bool import = c.mode == TemplateChooser::Mode::Import;
        EXPECT_EQ(chooser.label9Caption(), import ? kImportCaption : kExportCaption);
        EXPECT_EQ(chooser.prompt(), import ? kImportPrompt : kExportPrompt);
        EXPECT_EQ(chooser.languageVisible(), !import);

        // The result's code is the shown template text passed through the same control trim. Its
        // shift and periods must equal what the labels and list show.
        const ChooserResult r = chooser.result();
        EXPECT_EQ(r.templateCode,
                  std::string(text::trim(c.expected.templateText, text::TrimRule::Controls)));
        EXPECT_EQ(r.templateShift, c.expected.turno);
        EXPECT_EQ(r.periods, c.expected.periods);
    }
}

// The constructor's Castilian text is not shown before activation; languageText() still gives the
// stored Valencian. activate() takes the main window's text and a later edit replaces it. "otro"
// is not the exact Valencian item, so the description is the Castilian one.
TEST(TemplateChooser, LanguageOfTheMainWindowIsTakenOnActivation) {
    TemplateChooser chooser(TemplateChooser::Mode::Export, fixture("chooser_two.xml"), kCastilian);
    EXPECT_EQ(chooser.languageText(), kValencian); // the stored text until shown
    chooser.activate();
    EXPECT_EQ(chooser.result().languageText, kCastilian);
    chooser.setLanguageText("otro");
    EXPECT_EQ(chooser.result().languageText, "otro");
    EXPECT_EQ(chooser.descriptionLabel(), "Horario de ma\xF1"
                                          "ana");
}

// When the proposal throws, activate() lets the Error through. The language stays the stored
// Valencian and the result has no code and no periods.
TEST(TemplateChooser, FailedProposalLeavesTheLanguageUntaken) {
    TemplateChooser chooser(TemplateChooser::Mode::Import, fixture("chooser_two.xml"), kCastilian,
                            []() -> std::string { throw Error("bloqueada"); });
    EXPECT_THROW(chooser.activate(), Error);
    EXPECT_EQ(chooser.languageText(), kValencian);
    EXPECT_EQ(chooser.result().templateCode, "");
    EXPECT_TRUE(chooser.result().periods.empty());
}

// With a null document, activation raises nothing, lists no codes, and leaves the shift "-" and
// the periods empty.
TEST(TemplateChooser, WithoutDocumentNothingIsListed) {
    TemplateChooser chooser(TemplateChooser::Mode::Export, nullptr, kValencian);
    chooser.activate();
    EXPECT_TRUE(chooser.templateCodes().empty());
    EXPECT_EQ(chooser.result().templateShift, "-");
    EXPECT_TRUE(chooser.result().periods.empty());
}

} // namespace
