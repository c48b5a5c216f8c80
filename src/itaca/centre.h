#pragma once

// The school a centre document is about, as its root names it.

#include "itaca/document.h"

#include <string>

namespace pelmira::itaca {

struct CentreIdentity {
    std::string name; // denominacion, trimmed, cp1252; empty when the root has none
    std::string code; // codigo, likewise
};

// The identity in the root `centro` of `document`; both empty when it has no such root.
CentreIdentity centreIdentity(const ItacaDocument& document);

} // namespace pelmira::itaca
