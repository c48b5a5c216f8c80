// DIASHORAST: every period of the chosen template's period list on each of the seven days.

#include "horvex/day_hour_slots.h"

#include "horvex/report_texts.h"
#include "horvex/schemas.h"
#include "run/report.h"
#include "text/error.h"
#include "text/text.h"
#include "worktables/table.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmira::horvex {

namespace {

// Day names, cp1252.
constexpr std::string_view kCastilianDays[7] = {"Lunes",   "Martes",    "Mi\351rcoles", "Jueves",
                                                "Viernes", "S\341bado", "Domingo"};
// Indexed by day minus one, Monday first.
constexpr std::string_view kValencianDays[7] = {"Dilluns",   "Dimarts",  "Dimecres", "Dijous",
                                                "Divendres", "Dissabte", "Diumenge"};

// Positions `from` to `from + length - 1` of a line, counted from 1; the characters that exist
// when the line is shorter.
std::string_view mid(std::string_view line, std::size_t from, std::size_t length) {
    // A start past the end gives an empty view. substr clamps the length, so a short line yields
    // only its remaining characters. Example: mid of a 9-character line from 7 for 5 gives 3
    // characters.
    if (from > line.size())
        return {};
    return line.substr(from - 1, length);
}

} // namespace

void BuildDayHourSlots(const worktables::WorkFolder& folder,
                       const std::vector<std::string>& periodList, std::string_view templateCode,
                       std::string_view language, run::RunObserver* observer) {
    // The table is rebuilt before any line is parsed, so its earlier rows are gone even if a line
    // below fails.
    auto table = worktables::Table::rebuild(folder, "DIASHORAST", schemas::diashorast());
    const bool castilian = language == text::kCastilian;
    const auto& dayNames = castilian ? kCastilianDays : kValencianDays;
    const run::StepReport report(observer, texts::kDayHourSlotsStep);

    // Slots are counted from 1, and that number is what DIHO and HORA carry.
    for (std::size_t slot = 1; slot <= periodList.size(); ++slot) {
        const std::string_view line = periodList[slot - 1];
        // Period line: order at 1-2, start time at 7-11, end time at 15-19.
        const std::string_view start = mid(line, 7, 5);
        const std::string_view end = mid(line, 15, 5);
        std::int32_t startMinutes = 0, endMinutes = 0, order = 0;
        try {
            // Hours and minutes are read apart around the colon. Example: "08:30" gives 60 × 8 +
            // 30 = 510, and "09:25" gives 565.
            startMinutes = 60 * text::strToInt(mid(line, 7, 2)) + text::strToInt(mid(line, 10, 2));
            endMinutes = 60 * text::strToInt(mid(line, 15, 2)) + text::strToInt(mid(line, 18, 2));
            order = text::strToInt(mid(line, 1, 2));
        } catch (const Error& e) {
            // The conversion's own words, then which session of which template and what to do.
            throw Error(std::string(e.what()) + ": la sesión " + std::to_string(slot) +
                        " de la plantilla " + text::toUtf8(templateCode) + " (" +
                        text::toUtf8(text::trim(line, text::TrimRule::Controls)) +
                        ") no tiene sus horas en la forma hh:mm. Corrija en ITACA sus horas "
                        "(con dos cifras, por ejemplo 08:00) y vuelva a empezar.");
        }
        const std::string slotText = std::to_string(slot);
        // Only reported: the rows are still written, with a negative MINUTOS.
        if (endMinutes < startMinutes)
            report.emit(texts::kNegativeDuration, [&] {
                return texts::negativeDuration(slotText, line, endMinutes - startMinutes);
            });

        for (int day = 1; day <= 7; ++day) {
            const std::string dayText = std::to_string(day);
            table.append();
            // The day is a single digit, so the day text followed by the slot text cannot collide.
            // Example: day 3, slot 12 gives "312".
            table.setText("DIHO", dayText + slotText);
            table.setText("DIA", dayText);
            table.setText("TEXTODIA", dayNames[day - 1]);
            table.setText("HORA", slotText);
            // The order is written as a plain integer, so "01" becomes "1".
            table.setText("TEXTOHOR", std::to_string(order));
            // The start and end times keep the raw text from the line, not the parsed minutes.
            table.setText("HORADESDE", start);
            table.setText("HORAHASTA", end);
            // Example: 565 − 510 gives "55".
            table.setText("MINUTOS", std::to_string(endMinutes - startMinutes));
            table.setInteger("SESION_ORDEN", order);
            table.setText("PLANTILLA", templateCode);
            table.post();
        }
    }
    table.close();
}

} // namespace pelmira::horvex
