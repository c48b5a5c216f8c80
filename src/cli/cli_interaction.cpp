#include "cli/cli_interaction.h"

#include "cli/line_ends.h"
#include "cli/usage_error.h"
#include "itaca/chooser.h"
#include "platform/path_text.h"
#include "text/error.h"
#include "text/text.h"

#include <algorithm>
#include <ostream>
#include <system_error>

namespace pelmira::cli {

namespace {

// "'A'", "'A' o 'B'", "'A', 'B' o 'C'", cp1252 codes shown in UTF-8.
std::string quotedAlternatives(const std::vector<std::string>& codes) {
    std::string s;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i != 0)
            s += i + 1 == codes.size() ? " o " : ", ";
        s += "'" + text::toUtf8(codes[i]) + "'";
    }
    return s;
}

} // namespace

CliInteraction::CliInteraction(CliAnswers answers, std::ostream& out, std::ostream& err)
    : answers_(std::move(answers)), out_(out), err_(err) {}

std::optional<std::filesystem::path> CliInteraction::pickXmlFile() {
    return answers_.xml;
}

void CliInteraction::showChooser(itaca::TemplateChooser& chooser) {
    // An error inside the chooser does not end the run: the window would show it and stay open
    // with what it had filled in, and the user could still confirm.
    auto guarded = [this](auto&& step) {
        try {
            step();
        } catch (const Error& e) {
            err_ << withLfLineEnds(e.what()) << '\n';
        }
    };
    if (answers_.templateText) {
        // The chooser compares the code it is given with the templates' codes exactly; a code
        // with blanks around it still leaves the run with that template's code.
        std::vector<std::string> codes;
        bool listed = false;
        guarded([&] {
            codes = chooser.documentTemplateCodes();
            listed = true;
        });
        const std::string typed(text::trim(*answers_.templateText, text::TrimRule::Controls));
        if (listed && std::find(codes.begin(), codes.end(), typed) == codes.end()) {
            const std::string document = platform::pathText(answers_.xml);
            throw UsageError(codes.empty()
                                 ? "--template '" + text::toUtf8(*answers_.templateText) + "': " +
                                       document + " no tiene plantillas horarias; quite --template"
                                 : "--template '" + text::toUtf8(*answers_.templateText) +
                                       "' no es ninguna plantilla horaria de " + document +
                                       "; escriba una de estas: " + quotedAlternatives(codes));
        }
    }
    guarded([&] { chooser.activate(); });
    if (answers_.templateText)
        guarded([&] { chooser.setTemplateText(*answers_.templateText); });
}

void CliInteraction::chooserNotShown() {
    if (answers_.templateText)
        throw UsageError("--template '" + text::toUtf8(*answers_.templateText) +
                         "': " + platform::pathText(answers_.xml) +
                         " no tiene plantillas horarias; quite --template");
}

bool CliInteraction::ask(Question which, const std::string& text) {
    const bool yes = which == Question::AllTemplates ? answers_.allTemplates : answers_.pruneUnused;
    out_ << withLfLineEnds(text) << '\n' << (yes ? "Respuesta: Si" : "Respuesta: No") << '\n';
    return yes;
}

void CliInteraction::message(const std::string& text) {
    out_ << withLfLineEnds(text) << '\n';
}

void CliInteraction::inputMissing(const std::string& text,
                                  const std::vector<std::filesystem::path>& missing) {
    message(text);
    for (const std::filesystem::path& file : missing) {
        std::error_code ec;
        const bool folder = std::filesystem::is_directory(file, ec);
        if (file.empty()) {
            out_ << "No se ha indicado ningún archivo XML de ITACA.\n";
        } else if (file == answers_.xml) {
            out_ << "Falta el archivo XML de ITACA " << platform::pathText(file)
                 << (folder ? " (es una carpeta)" : "")
                 << ": compruebe el nombre y la carpeta del archivo que descargó de ITACA.\n";
        } else if (!std::filesystem::is_directory(file.parent_path(), ec)) {
            // The only other input a run looks for: Horvex's solution in the work folder.
            out_ << "Falta la carpeta de trabajo " << platform::pathText(file.parent_path())
                 << ", donde Horvex deja su solución SOLUC.DBF: indique con --workdir la carpeta "
                    "de trabajo de Horvex.\n";
        } else {
            out_ << "Falta la solución de Horvex " << platform::pathText(file)
                 << (folder ? " (es una carpeta)" : "")
                 << ": calcule antes el horario en Horvex, o indique con --workdir la carpeta en "
                    "que Horvex la deja.\n";
        }
    }
}

} // namespace pelmira::cli
