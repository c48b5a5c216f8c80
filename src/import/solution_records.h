#pragma once

// Horvex's solution records (SOLUC) and their translation into ITACA's codes through the work
// tables the export run built. All texts are cp1252, as read from the tables.

#include "run/report.h"
#include "worktables/table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelmira::importing {

// A duty record carries the duty's code in both ASIG and TAREA (compared byte for byte; two
// empty values are equal); every other record is a class record.
enum class RecordKind { Class, Duty };

// SOLUC with the fields the translations read, found once for all its records (made from the
// table where one is given: a caller that reads many records makes it once).
struct Solution {
    Solution(const worktables::Table& soluc);
    const worktables::Table& table;
    worktables::Table::Field asig, tarea, dia, hora, codGrupo, prof, aula;
};

RecordKind recordKind(const Solution& soluc);

// Placed: DIA, read as an integer, and HORA, read as a number, are both non-zero. A blank field
// reads as 0.
bool isPlaced(const Solution& soluc);

// "L", "M", "X", "J", "V", "S", "D" for 1 to 7; empty for any other day number.
std::string_view dayLetter(std::int32_t day);

// The values of one horario_grupo line, named after the attributes that receive them.
struct ClassLine {
    std::string dia_semana, sesion_orden, hora_desde, hora_hasta;
    std::string grupo, curso, ensenanza, contenido, docente, aula;
    bool operator==(const ClassLine&) const = default;
};

// The values of one horario_ocupacion line.
struct DutyLine {
    std::string dia_semana, sesion_orden, hora_desde, hora_hasta;
    std::string docente, ensenanza, ocupacion;
    bool operator==(const DutyLine&) const = default;
};

// The open work tables the translations look codes up in, which nothing writes while they are
// open. Every lookup gives the fields taken from the first matching record; the answers are
// kept per code, so each code is looked up in its table once (lookups move the cursors).
struct LookupTables {
    worktables::Table& groups;   // GRUPOST, by ABREV
    worktables::Table& subjects; // ASIGNOMT, by COD (subjects and duties)
    worktables::Table& teachers; // PROFT, by ABREV
    worktables::Table& rooms;    // AULAT, by ABREV
    worktables::Table& slots;    // DIASHORAST, by HORA

    // The fields taken from a found record, in the order asked for; nullopt: not found.
    using Found = std::optional<std::vector<std::string>>;
    // Looked up by a view of the code as the record holds it, without making a text of it.
    struct CodeHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view code) const {
            return std::hash<std::string_view>{}(code);
        }
    };
    using Cache = std::unordered_map<std::string, Found, CodeHash, std::equal_to<>>;
    mutable Cache groupCache{}, subjectCache{}, classTeacherCache{}, dutyTeacherCache{},
        roomCache{}, slotCache{};
};

// The current SOLUC record, translated; nullopt when it is not placed or a code it needs is not
// found (group, subject and period for a class line; duty, teacher and period for a duty line).
// The caller has told the kind apart; these do not look at it. `report`, when given, is told
// why a record gives no line or a line with a value left empty ("SOLUC registro N").
std::optional<ClassLine> translateClassRecord(const Solution& soluc, const LookupTables& tables,
                                              const run::StepReport* report = nullptr);
std::optional<DutyLine> translateDutyRecord(const Solution& soluc, const LookupTables& tables,
                                            const run::StepReport* report = nullptr);

} // namespace pelmira::importing
