/*
 * Fixes the layout of the work tables Horvex reads, one accessor per table. Each accessor returns
 * a reference to a Schema built once on its first call as a function-local static, which every
 * later caller shares. Each field gives a name, a type and, for Text fields, a width; Logical,
 * Integer and Float fields take none. Entry order within each initializer is the table's field
 * order, so inserting or moving an entry changes the layout.
 */
#pragma once

// The work tables Horvex reads: names, field order, types and widths are fixed by Horvex.

#include "worktables/table.h"

#include <cstddef>

namespace pelmira::horvex::schemas {

using worktables::FieldType;
using worktables::Schema;

// The widths that decide whether an ITACA code or document still matches once stored: the codes
// of subjects, rooms, groups and courses (COD, ABREV, ABREV_ITACA, CLAVE, CLAVECURSO, ASIG_ITACA)
// and a teacher's identity document (DNI).
inline constexpr std::size_t kCodeWidth = 10;
// DNI is the only field sized by this constant, in proft; every other width is independent of it.
inline constexpr std::size_t kDniWidth = 14;

inline const Schema& asignomt() {
    // Built on the first call only; the returned reference stays valid for the rest of the
    // program, so callers may keep it.
    static const Schema s{
        {"COD", FieldType::Text, 10},
        {"CODLARGO", FieldType::Text, 10},
        {"NOMBRE", FieldType::Text, 80},
        {"MATERIA", FieldType::Text, 8},
        {"CODTAREA", FieldType::Text, 12},
        {"ESTAREA", FieldType::Logical},
        {"ABREV_ITACA", FieldType::Text, kCodeWidth},
    };
    return s;
}

inline const Schema& proft() {
    // DNI takes its width from kDniWidth, so changing that constant resizes this field; the other
    // widths here are literals.
    static const Schema s{
        {"ABREV", FieldType::Text, 10},      {"NOMBRE", FieldType::Text, 80},
        {"DEPART", FieldType::Text, 40},     {"DNI", FieldType::Text, kDniWidth},
        {"X_EMPLEADO", FieldType::Text, 10}, {"F_TOMAPOS", FieldType::Text, 10},
        {"ENSENANZA", FieldType::Text, 5},
    };
    return s;
}

inline const Schema& aulat() {
    // MAXALUM is the only Integer field here and carries no width; ABREV_ITACA follows kCodeWidth.
    static const Schema s{
        {"ABREV", FieldType::Text, 10},     {"NOMBRE", FieldType::Text, 80},
        {"EDIFICIO", FieldType::Text, 1},   {"MAXALUM", FieldType::Integer},
        {"DEPCENTRO", FieldType::Text, 10}, {"ABREV_ITACA", FieldType::Text, kCodeWidth},
    };
    return s;
}

inline const Schema& cursost() {
    // ABREV is three characters here, against ten in the other tables, and CLAVE is a literal 10
    // rather than kCodeWidth.
    static const Schema s{
        {"ABREV", FieldType::Text, 3},  {"TURNO", FieldType::Text, 1},
        {"NIVEL", FieldType::Text, 5},  {"CURSO", FieldType::Text, 3},
        {"CLAVE", FieldType::Text, 10}, {"ESTUD", FieldType::Text, 40},
    };
    return s;
}

inline const Schema& grupost() {
    // ABREV and CLAVE follow kCodeWidth, while CLAVECURSO and TUTOR use a literal 10 that equals
    // it only as long as kCodeWidth stays 10.
    static const Schema s{
        {"ABREV", FieldType::Text, kCodeWidth}, {"TURNO", FieldType::Text, 1},
        {"NIVEL", FieldType::Text, 5},          {"CURSO", FieldType::Text, 3},
        {"GRUPO", FieldType::Text, 2},          {"CLAVE", FieldType::Text, kCodeWidth},
        {"CLAVECURSO", FieldType::Text, 10},    {"DESCRIP", FieldType::Text, 80},
        {"ENSENANZA", FieldType::Text, 10},     {"TUTOR", FieldType::Text, 10},
    };
    return s;
}

inline const Schema& asigt() {
    // HORAS is a Float and SESIONES a twenty-character text; the C-prefixed codes, CLAVE,
    // CLAVECURSO and ASIG_ITACA all use a literal 10.
    static const Schema s{
        {"CASIG", FieldType::Text, 10},  {"CPROF", FieldType::Text, 10},
        {"CGRUP", FieldType::Text, 10},  {"CAULA", FieldType::Text, 10},
        {"TURNO", FieldType::Text, 1},   {"NIVEL", FieldType::Text, 5},
        {"CURSO", FieldType::Text, 3},   {"GRUPO", FieldType::Text, 2},
        {"HORAS", FieldType::Float},     {"SESIONES", FieldType::Text, 20},
        {"CLAVE", FieldType::Text, 10},  {"CLAVECURSO", FieldType::Text, 10},
        {"CTAREA", FieldType::Text, 10}, {"ASIG_ITACA", FieldType::Text, 10},
    };
    return s;
}

inline const Schema& diashorast() {
    // Times and MINUTOS are eight-character text, so a negative MINUTOS such as -30 fits as text;
    // SESION_ORDEN is the only Integer.
    static const Schema s{
        {"DIHO", FieldType::Text, 10},      {"CODDIHO", FieldType::Text, 10},
        {"DIA", FieldType::Text, 20},       {"TEXTODIA", FieldType::Text, 20},
        {"HORA", FieldType::Text, 8},       {"TEXTOHOR", FieldType::Text, 15},
        {"HORADESDE", FieldType::Text, 8},  {"HORAHASTA", FieldType::Text, 8},
        {"MINUTOS", FieldType::Text, 8},    {"SESION_ORDEN", FieldType::Integer},
        {"PLANTILLA", FieldType::Text, 20},
    };
    return s;
}

} // namespace pelmira::horvex::schemas
