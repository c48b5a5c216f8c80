/*
 * Remembers the position of the first element that stores each key and reports every later element
 * with the same key, naming that first owner.
 */
#include "export/key_owners.h"

#include "export/report_texts.h"

namespace pelmira::exporting {

void KeyOwners::add(const run::StepReport& report, std::string_view key, const char* element,
                    std::size_t position, std::string_view shownKey, const char* keyName,
                    const run::ReportCause& cause) {
    if (!report.on() || key.empty())
        return;
    // try_emplace keeps the first position: a key stored at positions 3 and then 7 stays owned by
    // 3, and 7 is reported against it.
    const auto [it, added] = owners_.try_emplace(std::string(key), position);
    if (added)
        return;
    report.emit(texts::kKeyRepeated, [&, owner = it->second] {
        return texts::keyTaken(element, position, shownKey, keyName, key, owner, cause);
    });
}

} // namespace pelmira::exporting
