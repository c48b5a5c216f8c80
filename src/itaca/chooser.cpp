/*
 * Holds the state the template chooser shows and works it out from the centre document. activate
 * sets the mode's captions, and in import mode it asks the proposal for the template recorded in
 * DIASHORAST. It then lists the document's template codes and picks the starting template. Every
 * edit runs templateChanged again, which refreshes the description, the shift and the sorted
 * period list for the current template and language. result reads the state as it stands, trimming
 * only the template code.
 */
#include "itaca/chooser.h"

#include "text/text.h"

#include <algorithm>

namespace pelmira::itaca {

namespace {

constexpr std::string_view kTemplatesPath = "/centro/plantillas_horario/plantilla_horario";
constexpr std::string_view kPeriodsPath = "/centro/sesiones_horario/sesion_horario";

constexpr std::string_view kExportCaption = "Recoger Textos en: -------------->";
constexpr std::string_view kImportCaption = "EXPORTACI\xD3N A ITACA";
constexpr std::string_view kExportPrompt =
    "Seleccione la Plantilla Horaria que quiere aplicar a su Horario en Horvex.";
constexpr std::string_view kImportPrompt =
    "Seleccione la Plantilla Horaria que quiere aplicar para Exportar su Horario a ITACA.";

// A null document gives an empty list, so every later step sees no templates and no periods.
ElementList selectIn(const std::shared_ptr<const ItacaDocument>& document, std::string_view path) {
    return document ? document->select(path) : ElementList{};
}

} // namespace

std::string periodLine(std::string_view order, std::string_view from, std::string_view to) {
    std::string line;
    // Order 3 gives " 3", order 10 stays "10", and order 1234 is cut to "123".
    if (order.size() == 1)
        line = " " + std::string(order);
    else
        line = std::string(text::left(order, 3));
    line += " de ";
    line += from;
    line += " a ";
    line += to;
    return line;
}

TemplateChooser::TemplateChooser(Mode mode, std::shared_ptr<const ItacaDocument> document,
                                 std::string languageText, std::function<std::string()> proposal)
    : mode_(mode), mainLanguage_(std::move(languageText)), document_(std::move(document)),
      proposal_(std::move(proposal)), label9_(kExportCaption), prompt_(kExportPrompt),
      language_(text::kValencian) {}

void TemplateChooser::activate() {
    if (mode_ == Mode::Import) {
        label9_ = kImportCaption;
        prompt_ = kImportPrompt;
        // Opening DIASHORAST may fail; the activation then stops here.
        proposedCode_ = proposal_ ? proposal_() : std::string();
    }
    language_ = mainLanguage_;

    const ElementList templates = selectIn(document_, kTemplatesPath);
    // With no templates, codes_ is left as it was, so a second activation keeps the codes listed
    // before.
    if (templates.count() > 0) {
        // A template without a code stops the activation with the codes before it listed.
        codes_.clear();
        for (std::size_t i = 0; i < templates.count(); ++i)
            codes_.push_back(templates.item(i).attr("codigo"));
    }

    // Import mode starts from the proposed code even when it is empty or the document has no such
    // template. Export mode starts from the first code and keeps the previous text when there is
    // none.
    if (mode_ == Mode::Import)
        templateText_ = proposedCode_;
    else if (!codes_.empty())
        templateText_ = codes_.front();

    templateChanged();
}

std::vector<std::string> TemplateChooser::documentTemplateCodes() const {
    const ElementList templates = selectIn(document_, kTemplatesPath);
    std::vector<std::string> codes;
    for (std::size_t i = 0; i < templates.count(); ++i)
        codes.push_back(templates.item(i).attr("codigo"));
    return codes;
}

void TemplateChooser::setTemplateText(std::string text) {
    templateText_ = std::move(text);
    templateChanged();
}

void TemplateChooser::setLanguageText(std::string text) {
    language_ = std::move(text);
    templateChanged();
}

void TemplateChooser::templateChanged() {
    const ElementList templates = selectIn(document_, kTemplatesPath);
    nombre_ = "-";
    turno_ = "-";
    // With a single template the description and the shift keep "-".
    if (templates.count() > 1) {
        // The loop does not stop at a match, so with repeated codes the last matching template
        // sets both labels.
        for (std::size_t i = 0; i < templates.count(); ++i) {
            const Element e = templates.item(i);
            if (templateText_ != e.attr("codigo"))
                continue;
            nombre_ = e.attr(language_ == text::kValencian ? "descripcion_val" : "descripcion_cas");
            turno_ = e.attr("turno");
        }
    }

    const ElementList periods = selectIn(document_, kPeriodsPath);
    // With a single period element in the whole document the list is left as it is.
    if (periods.count() <= 1)
        return;
    periods_.clear();
    for (std::size_t i = 0; i < periods.count(); ++i) {
        const Element e = periods.item(i);
        if (templateText_ != e.attr("plantilla"))
            continue;
        // Only the chosen template's rows for day L are listed; when none match, the list ends up
        // empty.
        if (e.attr("dia_semana") != "L")
            continue;
        const std::string order = e.attr("sesion_orden");
        const std::string from = e.attr("hora_desde");
        const std::string to = e.attr("hora_hasta");
        std::string line = periodLine(order, from, to);
        // The list box keeps its lines in ascending byte order (the blank before the digits);
        // an equal line goes after those already there.
        periods_.insert(std::upper_bound(periods_.begin(), periods_.end(), line), std::move(line));
    }
}

ChooserResult TemplateChooser::result() const {
    ChooserResult r;
    // Only the template code is trimmed, and only of control characters; the shift and the
    // language go out as they are.
    r.templateCode = std::string(text::trim(templateText_, text::TrimRule::Controls));
    r.templateShift = turno_;
    r.languageText = language_;
    r.periods = periods_;
    return r;
}

} // namespace pelmira::itaca
