// What a user of pelmira-cli and of the help reads is Spanish, in the user's words: the usage
// text, every command's help, the messages pelmira-cli writes itself (refused arguments, missing
// inputs, a table that cannot be read) and the help pages. No English sentence, no name of a step
// of the export (BuildRooms...), no code in brackets ([aula_no_encontrada]).

#include "cli/commands.h"
#include "cli/parser.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace pelmira::cli {
namespace {

namespace fs = std::filesystem;

// Words of an English sentence that no Spanish sentence uses on their own.
const char* const kEnglishWords[] = {
    "the",    "and",    "of",     "to",      "is",    "are",     "not",     "with",     "without",
    "from",   "for",    "this",   "that",    "in",    "on",      "at",      "be",       "an",
    "unable", "cannot", "failed", "missing", "found", "invalid", "file",    "folder",   "table",
    "please", "usage",  "value",  "write",   "read",  "yes",     "unknown", "expected", "error:",
};

const char* const kStepNames[] = {
    "BuildSubjectNames",    "AddDutyNames",          "BuildTeachers",
    "BuildRooms",           "BuildCoursesAndGroups", "BuildAssignments",
    "ApplyGroupTimetables", "ApplyDutyTimetables",   "PruneUnusedGroupsAndTeachers",
    "BuildDayHourSlots",
};

// Texts the program shows as they are, in the language they come in: the window's message when it
// cannot write Horvex.ini, which the help quotes so that it can be recognised.
const char* const kQuotedAsShown[] = {"Unable to write to"};

struct Text {
    std::string where;
    std::string text;
};

// `text` without what is not a sentence: the options (--report, -h), paths and file names.
std::string sentencesOf(std::string text) {
    for (const char* quoted : kQuotedAsShown)
        for (std::size_t at; (at = text.find(quoted)) != std::string::npos;)
            text.erase(at, std::string(quoted).size());
    static const std::regex notWords(R"((^|\s)-{1,2}[A-Za-z][\w-]*|\S*[/\\]\S*|\S+\.\w{2,4}\b)");
    return std::regex_replace(text, notWords, " ");
}

std::vector<std::string> problemsIn(const std::string& text) {
    std::vector<std::string> problems;
    const std::string sentences = sentencesOf(text);
    std::string lower = sentences;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    for (const char* word : kEnglishWords) {
        const std::regex whole("(^|[^\\w\\x80-\\xFF])" + std::string(word) +
                               "($|[^\\w\\x80-\\xFF])");
        std::smatch m;
        if (std::regex_search(lower, m, whole))
            problems.push_back("English word '" + std::string(word) + "' in: ..." +
                               lower.substr(m.position(0) > 30 ? m.position(0) - 30 : 0, 70) +
                               "...");
    }
    for (const char* step : kStepNames)
        if (text.find(step) != std::string::npos)
            problems.push_back("step name " + std::string(step));
    static const std::regex code(R"(\[[a-z][a-z0-9]*_[a-z0-9_]*\])");
    std::smatch m;
    if (std::regex_search(text, m, code))
        problems.push_back("code " + m.str());
    return problems;
}

// The help page's text, without its markup.
std::string pageText(const fs::path& page) {
    static const std::regex tag("<[^>]*>");
    std::string text = std::regex_replace(testing::readFile(page), tag, " ");
    for (const auto& [entity, shown] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&nbsp;", " "}})
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, entity.size(), shown);
    return text;
}

std::vector<Text> cliTexts() {
    std::vector<Text> texts{{"usage", usage()}};
    for (const Command& c : commands()) {
        texts.push_back({c.name + " --help", commandHelp(c)});
        texts.push_back({c.name + " usage", commandUsage(c)});
    }
    testing::TempDir tmp;
    fs::create_directories(tmp / "HTEMP");
    const std::string school = (fs::path(PELMIRA_TEST_DATA) / "escuela.xml").string();
    const std::string bare = (fs::path(PELMIRA_CLI_DATA) / "sin_plantillas.xml").string();
    const std::string work = (tmp / "HTEMP").string();
    const std::string cut = tmp.write("HTEMP/SOLUC.DBF", std::string("\x04\x01\x02", 3)).string();
    const std::string text = tmp.write("PROFT.DBF", "<?xml version=\"1.0\"?><centro/>").string();
    const std::vector<Args> calls = {
        {},
        {"frob"},
        {"export", school, "--nada"},
        {"export", school, "--workdir"},
        {"export", school, "--workdir", work, "--workdir", work},
        {"export", school, "--group-question", "sip"},
        {"export", school, school},
        {"export"},
        {"dump"},
        {"export", school, "--workdir", work, "--template", "NOEXISTE"},
        {"export", bare, "--workdir", work, "--template", "PMATI"},
        {"export", (tmp / "nada.xml").string(), "--workdir", work},
        {"export", work, "--workdir", work},
        {"export", "", "--workdir", work},
        {"import", (tmp / "nada.xml").string(), "--workdir", (tmp / "otra").string()},
        {"dump", (tmp / "NADA.DBF").string()},
        {"dump", cut},
        {"dump", text},
    };
    for (const Args& args : calls) {
        std::ostringstream out;
        std::ostringstream err;
        Environment env{out, err};
        runCli(args, env);
        std::string where = "pelmira-cli";
        for (const std::string& a : args)
            where += " " + a;
        texts.push_back({where, out.str() + err.str()});
    }
    return texts;
}

TEST(UserWords, TheCliSpeaksSpanishInTheUsersWords) {
    for (const Text& t : cliTexts()) {
        SCOPED_TRACE(t.where);
        EXPECT_THAT(t.text, ::testing::Not(::testing::IsEmpty()));
        EXPECT_THAT(problemsIn(t.text), ::testing::IsEmpty()) << t.text;
    }
}

TEST(UserWords, TheHelpPagesSpeakSpanishInTheUsersWords) {
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(PELMIRA_HELP_PAGES)) {
        if (entry.path().extension() != ".html")
            continue;
        ++pages;
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_THAT(problemsIn(pageText(entry.path())), ::testing::IsEmpty());
    }
    EXPECT_GT(pages, 0);
}

// The scan itself finds what it looks for.
TEST(UserWords, TheScanFindsEnglishStepNamesAndCodes) {
    const struct {
        const char* text;
        bool clean;
    } cases[] = {
        {"No existe archivo", true},
        {"Falta la solución de Horvex /w/SOLUC.DBF: calcule antes el horario", true},
        {"pelmira-cli export --report --help -h", true},
        {"Unable to write to C:\\Pelmira\\Horvex.ini", true},
        {"Cannot open the file", false},
        {"the header is longer than the file", false},
        {"Detalle: BuildRooms (2 avisos)", false},
        {"aula [aula_no_encontrada]", false},
        {"sección [Transformadores], clave Transformado", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(problemsIn(c.text).empty(), c.clean);
    }
}

} // namespace
} // namespace pelmira::cli
