/*
 * Builds the text a report event gives as the place of a timetable line of the centre document: a
 * class line or a duty line is spelled out from its attributes, leaving out any part whose
 * attribute is absent or empty, and always ends with the element's position and its section in
 * parentheses. The append functions write into a caller's run::TextBuffer; classLinePlace and
 * dutyLinePlace run them on a fresh buffer and return its text.
 */
#include "export/line_place.h"

#include <string_view>

namespace pelmira::exporting {

namespace {

// The attribute's value, empty when the line lacks it: a report names what there is.
std::string valueOf(const itaca::Element& line, std::string_view name) {
    // An absent and an empty attribute both give an empty string, which every caller reads as
    // "skip this part".
    return line.hasAttr(name) ? line.attr(name) : std::string();
}

// Unknown letters, lowercase ones or an empty value give an empty view, so appendWhen falls back
// to the raw value.
std::string_view dayName(std::string_view letter) {
    static constexpr std::string_view kDays[][2] = {
        {"L", "lunes"},   {"M", "martes"}, {"X", "miércoles"}, {"J", "jueves"},
        {"V", "viernes"}, {"S", "sábado"}, {"D", "domingo"},
    };
    for (const auto& day : kDays)
        if (letter == day[0])
            return day[1];
    return {};
}

// " el lunes, sesión 3 (09:50 a 10:45)", each part only when the line gives it.
void appendWhen(run::TextBuffer& out, const itaca::Element& line) {
    const std::string day = valueOf(line, "dia_semana");
    // "X" gives " el miércoles", "7" gives " el día 7", and no attribute gives nothing.
    if (const std::string_view name = dayName(day); !name.empty())
        out << " el " << name;
    else if (!day.empty())
        (out << " el día ").utf8(day);
    const std::string order = valueOf(line, "sesion_orden");
    if (!order.empty())
        (out << ", sesión ").utf8(order);
    const std::string from = valueOf(line, "hora_desde"), to = valueOf(line, "hora_hasta");
    // One hour alone still prints the parentheses: only hora_desde 09:50 gives " (09:50 a )".
    if (!from.empty() || !to.empty())
        out.utf8(" (" + from + " a " + to + ")");
}

void appendNamed(run::TextBuffer& out, const char* label, const std::string& value) {
    if (!value.empty())
        out.utf8(", " + std::string(label) + " " + value);
}

} // namespace

void appendClassLinePlace(run::TextBuffer& out, const itaca::Element& line) {
    out << "clase";
    if (const std::string group = valueOf(line, "grupo"); !group.empty())
        out.utf8(" de " + group);
    // These calls set the order of the text: group, day and session, contenido, docente, aula,
    // position.
    appendWhen(out, line);
    appendNamed(out, "contenido", valueOf(line, "contenido"));
    appendNamed(out, "docente", valueOf(line, "docente"));
    appendNamed(out, "aula", valueOf(line, "aula"));
    (out << " (línea ").number(line.position()) << " de horarios_grupo)";
}

std::string classLinePlace(const itaca::Element& line) {
    run::TextBuffer out;
    appendClassLinePlace(out, line);
    // The text is copied out of the buffer before the buffer goes out of scope.
    return std::string(out.view());
}

void appendDutyLinePlace(run::TextBuffer& out, const itaca::Element& line) {
    out << "ocupación";
    // The duty code follows the word directly, and the teacher follows " de ".
    if (const std::string duty = valueOf(line, "ocupacion"); !duty.empty())
        out.utf8(" " + duty);
    if (const std::string teacher = valueOf(line, "docente"); !teacher.empty())
        out.utf8(" de " + teacher);
    appendWhen(out, line);
    (out << " (línea ").number(line.position()) << " de horarios_ocupaciones)";
}

std::string dutyLinePlace(const itaca::Element& line) {
    run::TextBuffer out;
    appendDutyLinePlace(out, line);
    return std::string(out.view());
}

} // namespace pelmira::exporting
