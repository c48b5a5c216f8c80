// PROFT and AULAT: one row per teacher and per room, each with an abbreviation unique within
// its table (letter case ignored).

#include "export/builder_internal.h"
#include "export/cut_report.h"
#include "export/export_run.h"
#include "export/key_owners.h"
#include "horvex/schemas.h"
#include "run/report.h"
#include "text/error.h"
#include "text/text.h"
#include "worktables/table.h"

#include <string>

namespace pelmira::exporting {

// Rebuilds PROFT with one row per teacher. The abbreviation is made from the initials of the two
// surnames and the given name. Example: "García", "López", "Ana" gives "GLA", and a taken one is
// replaced by abbreviations.numbered.
void ExportRun::BuildTeachers() {
    const auto& document = builder::loadedDocument(document_);
    auto table = worktables::Table::rebuild(folder_, "PROFT", horvex::schemas::proft());
    builder::Abbreviations abbreviations;

    const run::StepReport report(state_.observer, texts::kTeachersStep);
    // Collects the teachers' ID numbers as keys, so that repeated ones are reported.
    KeyOwners idNumbers;
    const itaca::ElementList teachers = document.select("/centro/docentes/docente");
    builder::reportSmallSection(report, texts::kOneTeacher, teachers.count());
    // Reserved before the count check, for every teacher in the section.
    idNumbers.reserve(report, teachers.count());
    if (teachers.count() > 1) {
        for (std::size_t i = 0; i < teachers.count(); ++i) {
            const itaca::Element teacher = teachers.item(i);
            const std::string surname1 = teacher.attr("apellido1");
            const std::string surname2 = teacher.attr("apellido2");
            const std::string given = teacher.attr("nombre");
            // Nothing is dropped for an empty part: "García , Ana".
            const std::string name = surname1 + " " + surname2 + ", " + given;

            std::string abbrev = std::string(text::left(surname1, 1)) +
                                 std::string(text::left(surname2, 1)) +
                                 std::string(text::left(given, 1));
            if (abbreviations.contains(abbrev))
                abbrev = abbreviations.numbered(abbrev);
            // The final form is inserted, numbered or not, so that later teachers compare against
            // what was actually written.
            abbreviations.insert(abbrev);

            const std::string idNumber = teacher.attr("documento");
            const std::string since = teacher.attr("fecha_ingreso");
            const std::string programme = teacher.attr("ensenanza");
            if (report.on()) {
                const auto where = [&] {
                    return run::elementAt(texts::kTeacher, teacher.position());
                };
                reportCut(report, table, "ABREV", abbrev, where);
                reportCut(report, table, "NOMBRE", name, where);
                reportCut(report, table, "DNI", idNumber, where);
                reportCut(report, table, "F_TOMAPOS", since, where);
                reportCut(report, table, "ENSENANZA", programme, where);
                // The key is cut to the DNI field width, so two numbers that differ only beyond
                // that width count as the same key. This happens only while the report is on.
                idNumbers.add(report, text::left(idNumber, horvex::schemas::kDniWidth),
                              texts::kTeacher, teacher.position(), {}, texts::kIdKey,
                              causes::teacherIdRepeated);
            }

            table.append();
            table.setText("ABREV", abbrev);
            table.setText("NOMBRE", name);
            table.setText("DNI", idNumber);
            table.setText("F_TOMAPOS", since);
            table.setText("ENSENANZA", programme);
            table.post();
        }
    }
    table.close();
}

// Rebuilds AULAT with one row per room. The abbreviation is the ITACA code, or the name's start
// when there is no code, made unique through abbreviations.
void ExportRun::BuildRooms() {
    const auto& document = builder::loadedDocument(document_);
    auto table = worktables::Table::rebuild(folder_, "AULAT", horvex::schemas::aulat());
    builder::Abbreviations abbreviations;

    const run::StepReport report(state_.observer, texts::kRoomsStep);
    KeyOwners roomCodes;
    const itaca::ElementList rooms = document.select("/centro/aulas/aula");
    builder::reportSmallSection(report, texts::kOneRoom, rooms.count());
    roomCodes.reserve(report, rooms.count());
    if (rooms.count() > 1) {
        for (std::size_t i = 0; i < rooms.count(); ++i) {
            const itaca::Element room = rooms.item(i);
            const std::string name = room.attr("nombre");
            const std::string itacaCode = room.attr("codigo");

            // A room with no ITACA code uses the first four characters of its name. Example:
            // "Laboratorio" gives "Labo".
            std::string code = itacaCode.empty() ? std::string(text::left(name, 4)) : itacaCode;
            // A taken code longer than 10 characters is first cut to 9, then numbered.
            if (abbreviations.contains(code)) {
                if (code.size() > 10)
                    code = std::string(text::left(code, 9));
                code = abbreviations.numbered(code);
            }
            // A long code always gets a number, even when its 8-character cut is free.
            if (code.size() > 10)
                code = abbreviations.numbered(std::string(text::left(code, 8)));
            // Inserted after every change, so the stored form matches the ABREV written below.
            abbreviations.insert(code);
            if (report.on()) {
                const auto where = [&] {
                    return run::elementAt(texts::kRoom, room.position(), itacaCode);
                };
                reportCut(report, table, "ABREV", code, where);
                reportCut(report, table, "NOMBRE", name, where);
                // A room code cut to the field is the long code's fault: it is the line of that
                // fault that the summary gives.
                reportCut(report, table, "ABREV_ITACA", itacaCode, where, &causes::roomCodeCut);
                // A code cut to the field's width that meets another is the long code's fault,
                // not a repeat in ITACA.
                roomCodes.add(report, text::left(itacaCode, horvex::schemas::kCodeWidth),
                              texts::kRoom, room.position(), itacaCode, texts::kCodeKey,
                              itacaCode.size() > horvex::schemas::kCodeWidth
                                  ? causes::roomCodeCutRepeated
                                  : causes::roomCodeRepeated);
            }

            // ABREV gets the derived code, while ABREV_ITACA keeps the ITACA code as read, empty
            // when the room has none.
            table.append();
            table.setText("ABREV", code);
            table.setText("NOMBRE", name);
            table.setText("ABREV_ITACA", itacaCode);
            table.post();
        }
    }
    table.close();
}

} // namespace pelmira::exporting
