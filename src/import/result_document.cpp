/*
 * Builds the export document. The constructor replaces the input's centro root with a new one that
 * carries the same identity attributes plus the export timestamp. Each open call starts a section,
 * and the add calls append to the section of their kind that was opened last. Line values are
 * packed as length-prefixed bytes into large string pieces rather than built as elements. save
 * unpacks them into elements during the document's own save pass, with sections in the order they
 * were opened.
 */
#include "import/result_document.h"

#include "itaca/varint.h"
#include "platform/local_time.h"
#include "platform/path_text.h"
#include "text/error.h"

#include <algorithm>
#include <array>

namespace pelmira::importing {

namespace {

// Reserved size of each piece, 1 << 20 = 1048576 bytes, or one line's estimate when that is
// larger.
constexpr std::size_t kPieceSize = 1 << 20;

// Attribute names of the lines, in the order they are written.
constexpr std::array<const char*, 12> kGroupLine{
    "plantilla", "dia_semana", "sesion_orden", "hora_desde", "hora_hasta", "grupo",
    "ensenanza", "curso",      "contenido",    "docente",    "aula",       "idioma"};
// The order of both tables must match the order of the values their add calls pass, because save
// names a line's n-th stored value after the n-th entry.
constexpr std::array<const char*, 8> kDutyLine{"plantilla",  "dia_semana", "sesion_orden",
                                               "hora_desde", "hora_hasta", "docente",
                                               "ensenanza",  "ocupacion"};

} // namespace

ResultDocument::ResultDocument(itaca::ItacaDocument& document, std::string_view timestamp)
    : document_(document) {
    // The four attributes are read before replaceRoot, because the new root starts without them; a
    // document without a centro root stops here with an error.
    const itaca::ElementList roots = document_.select("/centro");
    if (roots.count() == 0)
        throw Error("El documento " + platform::pathText(document_.file()) +
                    " no tiene el elemento raíz centro");
    const itaca::Element input = roots.item(0);
    const std::string codigo = input.attr("codigo");
    const std::string denominacion = input.attr("denominacion");
    const std::string curso = input.attr("curso");
    const std::string version = input.attr("version");

    itaca::Element root = document_.replaceRoot("centro");
    root.setAttribute("codigo", codigo);
    root.setAttribute("denominacion", denominacion);
    root.setAttribute("curso", curso);
    root.setAttribute("fecha_exportacion", timestamp);
    root.setAttribute("version", version);
}

void ResultDocument::openGroupSection() {
    sections_.push_back(
        {"horarios_grupo", "horario_grupo", kGroupLine.data(), kGroupLine.size(), {}, 0});
    // A later call opens another section and points the add calls at it; lines already added stay
    // in the earlier section.
    groups_ = &sections_.back();
}

void ResultDocument::openDutySection() {
    sections_.push_back(
        {"horarios_ocupaciones", "horario_ocupacion", kDutyLine.data(), kDutyLine.size(), {}, 0});
    duties_ = &sections_.back();
}

void ResultDocument::addLine(Section* section, const char* lineName,
                             std::initializer_list<std::string_view> values) {
    if (section == nullptr)
        throw Error(std::string("No se puede añadir el elemento ") + lineName +
                    ": no hay elemento padre");
    // An upper estimate of the line's bytes: each value plus up to 5 bytes for its length prefix.
    // Values of 10, 0 and 4 bytes give 15 + 5 + 9 = 29.
    std::size_t size = 0;
    for (const std::string_view v : values)
        size += v.size() + 5;
    // A line is never split across pieces: when it could pass the reserved capacity a new piece
    // starts, so save can read each piece as whole lines.
    if (section->pieces.empty() ||
        section->pieces.back().size() + size > section->pieces.back().capacity()) {
        section->pieces.emplace_back();
        section->pieces.back().reserve(std::max(kPieceSize, size));
    }
    std::string& piece = section->pieces.back();
    for (const std::string_view v : values) {
        // putVarint writes the length here and returns the end of what it wrote; those bytes go
        // before the value.
        unsigned char length[10];
        piece.append(reinterpret_cast<const char*>(length),
                     static_cast<std::size_t>(itaca::putVarint(length, v.size()) - length));
        piece.append(v);
    }
    ++section->lines;
}

void ResultDocument::addGroupLine(std::string_view templateCode, const ClassLine& l) {
    // The twelfth value, for idioma, is always empty.
    addLine(groups_, "horario_grupo",
            {templateCode, l.dia_semana, l.sesion_orden, l.hora_desde, l.hora_hasta, l.grupo,
             l.ensenanza, l.curso, l.contenido, l.docente, l.aula, std::string_view()});
}

void ResultDocument::addDutyLine(std::string_view templateCode, const DutyLine& l) {
    addLine(duties_, "horario_ocupacion",
            {templateCode, l.dia_semana, l.sesion_orden, l.hora_desde, l.hora_hasta, l.docente,
             l.ensenanza, l.ocupacion});
}

void ResultDocument::save(const std::filesystem::path& file) const {
    document_.save(file, [this](itaca::ElementWriter& out) {
        for (const Section& section : sections_) {
            out.startElement(section.name);
            for (const std::string& piece : section.pieces) {
                const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
                const auto* const end = p + piece.size();
                // Each piece holds whole lines of exactly attributeCount values, so reading that
                // many values per line ends at the piece's end.
                while (p < end) {
                    out.startElement(section.lineName);
                    for (std::size_t i = 0; i < section.attributeCount; ++i) {
                        const std::size_t n = itaca::getVarint(p);
                        out.attribute(section.attributes[i],
                                      std::string_view(reinterpret_cast<const char*>(p), n));
                        p += n;
                    }
                    out.endElement();
                }
            }
            out.endElement();
        }
    });
}

std::string formatExportTimestamp(const std::tm& localTime) {
    return platform::localDateTimeText(localTime);
}

std::string currentExportTimestamp() {
    return formatExportTimestamp(platform::localTime(std::time(nullptr)));
}

} // namespace pelmira::importing
