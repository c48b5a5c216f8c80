#pragma once

// What libxml2's parser finds wrong with a document, said in Spanish for the user. The common
// complaints are translated with the names and numbers the parser gives (element, attribute,
// entity, line of an opening tag); the others keep libxml2's own English text after a Spanish
// sentence, so that nothing the parser said is lost.

#include <libxml/xmlerror.h>
#include <string>

namespace pelmira::itaca {

// The complaint, without the place (line and column) where the parser found it.
std::string parseComplaint(const xmlError& error);

// " (línea L, columna C)" of the error; " (línea L)" without a column; empty without a line.
std::string parsePlace(const xmlError& error);

} // namespace pelmira::itaca
