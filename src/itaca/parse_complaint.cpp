/*
 * Turns a libxml2 parse error into a Spanish complaint plus a separate place suffix, which callers
 * join. parseComplaint first asks known(), which switches on the error code. For codes that
 * libxml2 raises in several situations, known() also looks at the start of the message, and it
 * fills in the names and numbers from str1, str2 and int1. When known() gives an empty string, the
 * parser's own English message is kept, collapsed onto one line. parsePlace is independent and
 * reads only the line and int2.
 */
#include "itaca/parse_complaint.h"

#include <string_view>

namespace pelmira::itaca {

namespace {

// A null C string becomes an empty view, so every helper below can read message, str1 and str2
// without checking for null.
std::string_view text(const char* s) {
    return s != nullptr ? std::string_view(s) : std::string_view();
}

// libxml2's English text on one line, without the blanks at its ends.
std::string ownText(const xmlError& e) {
    std::string out;
    // Each newline and carriage return becomes one space, so "a\r\nb" gives "a  b"; only the
    // blanks at the two ends are trimmed, not those inside.
    for (char c : text(e.message))
        out += (c == '\n' || c == '\r') ? ' ' : c;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    while (!out.empty() && out.front() == ' ')
        out.erase(out.begin());
    return out;
}

// Wraps the text in single quotes with no escaping, so a name that holds a quote is shown as it
// is.
std::string quoted(std::string_view s) {
    return "'" + std::string(s) + "'";
}

// The complaint for an error libxml2 raises with several texts under one code, told apart by
// the start of its message; empty when none matches.
struct ByText {
    std::string_view start;
    std::string complaint;
};
// The starts are tried in the order given and the first match wins; an empty result sends
// parseComplaint to its English fallback.
std::string firstMatching(const xmlError& e, std::initializer_list<ByText> texts) {
    const std::string_view message = text(e.message);
    for (const ByText& t : texts)
        if (message.starts_with(t.start))
            return t.complaint;
    return {};
}

// An empty result means "no translation". Cases whose needed name (str1 or str2) is empty return
// empty rather than a sentence with a blank name.
std::string known(const xmlError& e) {
    const std::string_view str1 = text(e.str1);
    const std::string_view str2 = text(e.str2);
    // Converted once; depending on the case it is shown as a nesting depth, a character code or
    // the line of an opening tag.
    const std::string int1 = std::to_string(e.int1);
    switch (e.code) {
    case XML_ERR_INTERNAL_ERROR:
        return firstMatching(e, {{"Excessive depth in document",
                                  "los elementos están anidados a más de " + int1 + " niveles"}});
    case XML_ERR_NO_MEMORY:
        // The same code covers plain lack of memory; a message that mentions a huge text node gets
        // the length complaint instead.
        if (text(e.message).find("huge text node") != std::string_view::npos)
            return "un texto es demasiado largo para leerlo";
        return "falta memoria para leerlo";
    case XML_ERR_DOCUMENT_EMPTY:
        // The other message under this code means there is content that does not start with an
        // element.
        if (text(e.message).starts_with("Document is empty"))
            return "no tiene contenido";
        return "no empieza por un elemento (falta el '<' de la etiqueta de inicio)";
    case XML_ERR_DOCUMENT_END:
        return "hay contenido después del final del elemento raíz";
    case XML_ERR_INVALID_CHAR: {
        if (text(e.message).starts_with("Input is not proper UTF-8")) {
            // Drops the 7-character "Bytes: " prefix and any trailing newlines or blanks, so
            // "Bytes: X Y\n" is shown as " (X Y)".
            std::string bytes(str1.starts_with("Bytes: ") ? str1.substr(7) : str1);
            while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == ' '))
                bytes.pop_back();
            return "contiene bytes que no son UTF-8 válido" +
                   (bytes.empty() ? std::string() : " (" + bytes + ")") +
                   "; un archivo en otra codificación debe declararla";
        }
        std::string complaint = firstMatching(
            e,
            {{"PCDATA invalid Char value",
              "contiene un carácter que XML no admite (código " + int1 + ")"},
             {"xmlParseCharRef: invalid xmlChar value",
              "una referencia de carácter da un carácter que XML no admite (código " + int1 + ")"},
             {"invalid character in attribute value",
              "el valor de un atributo contiene un carácter que XML no admite"}});
        // A message that matches none of the three starts still gets a generic sentence without a
        // code, so this case never falls back to English.
        return complaint.empty() ? "contiene un carácter que XML no admite" : complaint;
    }
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
        return "a una referencia de entidad le falta el ';' final";
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
        // The error and the warning for an undeclared entity get the same wording.
        return str1.empty() ? "" : "la entidad " + quoted(str1) + " no está declarada";
    case XML_ERR_UNSUPPORTED_ENCODING:
        return "declara una codificación que no se conoce (" + quoted(str1) + ")";
    case XML_ERR_LT_IN_ATTRIBUTE:
        return "el valor de un atributo contiene un '<' (o le falta la comilla de cierre)";
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
        return "el valor de un atributo no va entre comillas";
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
        if (text(e.message).find("too long") != std::string_view::npos)
            return "el valor de un atributo es demasiado largo para leerlo";
        return "al valor de un atributo le falta la comilla de cierre";
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
        return str1.empty() ? "" : "el atributo " + quoted(str1) + " no tiene valor";
    case XML_ERR_ATTRIBUTE_REDEFINED: {
        if (str1.empty())
            return {};
        // str1 and str2 are joined with ':' in that order, so "a" and "b" show as 'a:b'.
        const std::string name =
            str2.empty() ? std::string(str1) : std::string(str1) + ":" + std::string(str2);
        return "el atributo " + quoted(name) + " está repetido en un mismo elemento";
    }
    case XML_ERR_COMMENT_NOT_FINISHED:
        return "un comentario no se cierra (falta '-->')";
    case XML_ERR_MISPLACED_CDATA_END:
        return "el texto contiene ']]>', que XML solo admite al cerrar una sección CDATA";
    case XML_ERR_CDATA_NOT_FINISHED:
        return "una sección CDATA no se cierra (falta ']]>')";
    case XML_ERR_RESERVED_XML_NAME:
        return firstMatching(e, {{"XML declaration allowed only at the start",
                                  "la declaración XML (<?xml ... ?>) solo puede estar al "
                                  "principio del documento"}});
    case XML_ERR_SPACE_REQUIRED:
        return firstMatching(e, {{"attributes construct error",
                                  "los atributos de una etiqueta están mal escritos"}});
    case XML_ERR_NAME_REQUIRED:
        return firstMatching(
            e, {{"StartTag: invalid element name",
                 "una etiqueta de inicio no tiene un nombre de elemento válido"},
                {"xmlParseEntityRef: no name",
                 "un '&' no empieza una referencia de entidad (en el texto se escribe '&amp;')"},
                {"error parsing attribute name",
                 "una etiqueta tiene un nombre de atributo no válido (o le falta el '>')"}});
    case XML_ERR_GT_REQUIRED:
        // Here int1 is the line of the start tag, which can differ from the line that parsePlace
        // reports for the error itself.
        if (!str1.empty())
            return "a la etiqueta de inicio de " + quoted(str1) + " de la línea " + int1 +
                   " le falta el '>' final";
        return "a una etiqueta le falta el '>' final";
    case XML_ERR_TAG_NAME_MISMATCH:
        if (str1.empty() || str2.empty())
            return {};
        // str2 is shown as the closing tag and str1 as the opening one; int1 is the line of the
        // opening tag.
        return "la etiqueta de cierre '</" + std::string(str2) +
               ">' no corresponde a la de inicio '<" + std::string(str1) + ">' de la línea " + int1;
    case XML_ERR_TAG_NOT_FINISHED:
        if (str1.empty())
            return {};
        return "el archivo se acaba antes de cerrar el elemento " + quoted(str1) +
               " abierto en la línea " + int1;
    case XML_ERR_ENTITY_LOOP:
        return "sus referencias de entidad forman un bucle o crecen sin medida";
    case XML_ERR_VERSION_MISSING:
        return "a la declaración XML le falta la versión";
    case XML_ERR_NAME_TOO_LONG:
        return "un nombre es demasiado largo";
    case XML_NS_ERR_UNDEFINED_NAMESPACE:
        if (str1.empty())
            return {};
        return "el prefijo de espacio de nombres " + quoted(str1) +
               (str2.empty() ? std::string() : " de " + quoted(str2)) + " no está declarado";
    // Every other code falls back to libxml2's own text in parseComplaint.
    default:
        return {};
    }
}

} // namespace

// The translation wins; otherwise the English text is quoted after a Spanish sentence, and a
// message that is missing or all blanks leaves only the bare sentence.
std::string parseComplaint(const xmlError& error) {
    std::string complaint = known(error);
    if (!complaint.empty())
        return complaint;
    const std::string own = ownText(error);
    if (own.empty())
        return "el analizador XML lo rechaza";
    return "el analizador XML lo rechaza con este mensaje: \"" + own + "\"";
}

std::string parsePlace(const xmlError& error) {
    if (error.line <= 0)
        return {};
    std::string place = " (línea " + std::to_string(error.line);
    if (error.int2 > 0)
        place += ", columna " + std::to_string(error.int2);
    return place + ")";
}

} // namespace pelmira::itaca
