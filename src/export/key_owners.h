#pragma once

// Keys that more than one element of a section stores in the same table (a DNI, a room or group
// code): the lookups by that key only ever reach the first one, and the report says so.

#include "run/report.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pelmira::exporting {

// Remembers the first element of each stored key of a table and reports a later element with the
// same key. Keeps nothing while no observer listens.
class KeyOwners {
public:
    // Room for `keys` keys, made only while an observer listens: a table grown key by key would
    // rebuild itself again and again among the run's own allocations.
    void reserve(const run::StepReport& report, std::size_t keys) {
        if (report.on())
            owners_.reserve(keys);
    }

    // `key` as stored (cut to the field's width), cp1252; an empty key is not a key. `element`
    // and `keyName` as the report names them ("aula", "código"). `cause` words the summary; its
    // values are the elements' own keys (`shownKey`, else `key`).
    void add(const run::StepReport& report, std::string_view key, const char* element,
             std::size_t position, std::string_view shownKey, const char* keyName,
             const run::ReportCause& cause);

private:
    std::unordered_map<std::string, std::size_t> owners_; // key -> position of its first element
};

} // namespace pelmira::exporting
