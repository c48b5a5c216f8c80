#pragma once

// All the words of DIASHORAST's part of a run's report: its step, the summary's cause (see
// run::ReportCause for the patterns) and the wording of its event. The step passes the data.

#include "run/report.h"
#include "text/text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmira::horvex::causes {

// A period that ends before it begins: its MINUTOS are negative.
inline constexpr run::ReportCause negativeDuration{
    .cost = run::ReportCost::Note,
    .summary = "{n} [sesión acaba|sesiones acaban] antes de empezar y [tiene|tienen] MINUTOS "
               "negativos en DIASHORAST: {v}",
    .fix = "Corrija en ITACA las horas de esas sesiones de la plantilla."};

} // namespace pelmira::horvex::causes

namespace pelmira::horvex::texts {

inline constexpr run::ReportStep kDayHourSlotsStep{
    "BuildDayHourSlots", "Franjas horarias", {"DIASHORAST", {}}};
inline constexpr run::ReportKind kNegativeDuration{"duracion_negativa",
                                                   "Sesiones que acaban antes de empezar"};

// The period `slot` (its number in the period list) ends before it begins: "sesión 2 (2 de 10:00
// a 09:30)", "MINUTOS -30, acaba antes de empezar". `periodLine` is the template's line of the
// period, cp1252; the summary names it.
inline run::EventText negativeDuration(const std::string& slot, std::string_view periodLine,
                                       std::int32_t minutes) {
    return run::EventText{"sesión " + slot + " (" +
                              text::toUtf8(text::trim(periodLine, text::TrimRule::Controls)) + ")",
                          "MINUTOS " + std::to_string(minutes) + ", acaba antes de empezar",
                          &causes::negativeDuration,
                          text::toUtf8(text::trim(periodLine, text::TrimRule::Controls))};
}

} // namespace pelmira::horvex::texts
