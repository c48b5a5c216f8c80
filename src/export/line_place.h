#pragma once

// A timetable line of the centre document as the report names it: the class or duty the way
// ITACA shows it (group, day, session and its hours, subject, teacher, room), then its place in
// the document in parentheses. Made only while an observer listens.

#include "itaca/document.h"
#include "run/report.h"

#include <string>

namespace pelmira::exporting {

// "clase de 1ESOA el lunes, sesión 3 (09:50 a 10:45), contenido MAT1000000, docente 10221732F,
// aula A012 (línea 14 de horarios_grupo)".
void appendClassLinePlace(run::TextBuffer& out, const itaca::Element& line);
std::string classLinePlace(const itaca::Element& line);

// "ocupación 100000 de 10000000A el lunes, sesión 1 (08:00 a 08:55) (línea 3 de
// horarios_ocupaciones)".
void appendDutyLinePlace(run::TextBuffer& out, const itaca::Element& line);
std::string dutyLinePlace(const itaca::Element& line);

} // namespace pelmira::exporting
