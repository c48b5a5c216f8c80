#pragma once

// Why the import run drops a SOLUC record or leaves a value of its line empty, as the summary of
// the report says it (see run::ReportCause for the patterns). Class records become timetable
// lines (horario_grupo), duty records duty lines (horario_ocupacion).

#include "run/report.h"

namespace pelmira::importing::causes {

using run::ReportCause;
using run::ReportCost;

inline constexpr ReportCause templateWithoutPeriods{
    ReportCost::Lost, "La plantilla {v} no tiene sesiones de lunes: DIASHORAST queda vacía y "
                      "ningún registro de SOLUC llega a ITACA"};

// Lines that do not reach ITACA.
inline constexpr ReportCause classNotPlaced{
    ReportCost::Lost, "{n} [línea de horario no llega|líneas de horario no llegan] a ITACA porque "
                      "Horvex no [la ha colocado|las ha colocado] (DIA u HORA 0)"};
inline constexpr ReportCause dutyNotPlaced{
    ReportCost::Lost, "{n} [línea de ocupación no llega|líneas de ocupación no llegan] a ITACA "
                      "porque Horvex no [la ha colocado|las ha colocado] (DIA u HORA 0)"};
inline constexpr ReportCause groupNotFound{
    ReportCost::Lost, "{n} [línea de horario no llega|líneas de horario no llegan] a ITACA: <el "
                      "grupo|los grupos> {v} no <está|están> en GRUPOST"};
inline constexpr ReportCause subjectNotFound{
    ReportCost::Lost, "{n} [línea de horario no llega|líneas de horario no llegan] a ITACA: <la "
                      "asignatura|las asignaturas> {v} no <está|están> en ASIGNOMT"};
inline constexpr ReportCause classPeriodNotFound{
    ReportCost::Lost, "{n} [línea de horario no llega|líneas de horario no llegan] a ITACA: <la "
                      "sesión|las sesiones> {v} no <está|están> en la plantilla"};
inline constexpr ReportCause dutyNotFound{
    ReportCost::Lost, "{n} [línea de ocupación no llega|líneas de ocupación no llegan] a ITACA: "
                      "<la ocupación|las ocupaciones> {v} no <está|están> en ASIGNOMT"};
inline constexpr ReportCause dutyTeacherNotFound{
    ReportCost::Lost, "{n} [línea de ocupación no llega|líneas de ocupación no llegan] a ITACA: "
                      "<el profesor|los profesores> {v} no <está|están> en PROFT"};
inline constexpr ReportCause dutyWithoutTeacher{
    ReportCost::Lost, "{n} [línea de ocupación no llega|líneas de ocupación no llegan] a ITACA "
                      "porque Horvex no [le dio|les dio] profesor"};
inline constexpr ReportCause dutyPeriodNotFound{
    ReportCost::Lost, "{n} [línea de ocupación no llega|líneas de ocupación no llegan] a ITACA: "
                      "<la sesión|las sesiones> {v} no <está|están> en la plantilla"};

// Lines that reach ITACA with a value left empty.
inline constexpr ReportCause classTeacherNotFound{
    ReportCost::Empty, "{n} [línea de horario llega|líneas de horario llegan] a ITACA sin "
                       "profesor: <el profesor|los profesores> {v} no <está|están> en PROFT"};
inline constexpr ReportCause classWithoutTeacher{
    ReportCost::Empty, "{n} [línea de horario llega|líneas de horario llegan] a ITACA sin "
                       "profesor porque Horvex no [le dio|les dio] profesor"};
inline constexpr ReportCause roomNotFound{
    ReportCost::Empty, "{n} [línea de horario llega|líneas de horario llegan] a ITACA sin aula: "
                       "<el aula|las aulas> {v} no <está|están> en AULAT"};
inline constexpr ReportCause classWithoutRoom{
    ReportCost::Empty, "{n} [línea de horario llega|líneas de horario llegan] a ITACA sin aula "
                       "porque Horvex no [le dio|les dio] aula"};
inline constexpr ReportCause dayOutOfWeek{
    ReportCost::Empty, "{n} [línea llega|líneas llegan] a ITACA sin día de la semana: <el DIA|los "
                       "DIA> {v} no <es|son> de 1 a 7"};

} // namespace pelmira::importing::causes
