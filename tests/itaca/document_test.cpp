/*
 * Tests ItacaDocument, the reader and writer of centre XML files. They cover loading in any
 * declared encoding, with Spanish messages that give line and column, and selecting elements by
 * absolute path. They cover reading attributes one at a time or several at once: trimmed, cut by
 * characters and converted to single-byte text. They show that external entities never bring in
 * file content. They cover saving either a rebuilt tree or content streamed through ElementWriter,
 * in the source's encoding, where a failed save leaves the destination and its folder as they
 * were. The TempDir fixture gives each test its own folder, and listing() shows that no stray file
 * is left.
 */
#include "itaca/document.h"
#include "support/error_of.h"
#include "support/scratch_folder.h"
#include "text/error.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace pelmira;
using namespace pelmira::itaca;
using pelmira::testing::errorOf;
namespace fs = std::filesystem;

namespace {

// Joins a fixture name onto the ITACA_TEST_DATA folder. data("") is the folder itself, which a
// refused-load case uses to get the folder message.
fs::path data(const std::string& name) {
    return fs::path(ITACA_TEST_DATA) / name;
}

using pelmira::testing::readFile;
using pelmira::testing::writeFile;

// A fresh folder per test, removed afterwards.
class TempDir : public ::testing::Test {
protected:
    // Names of the entries in the scratch folder. Save tests compare it before and after to show
    // that no temporary file stayed behind.
    std::vector<std::string> listing() const { return scratch_.names(); }

    // Declared before dir_, so it is built first. dir_ is a reference to its path and is valid for
    // the fixture's whole life.
    pelmira::testing::ScratchFolder scratch_{"itaca"};
    const fs::path& dir_ = scratch_.path();
};

// --- Selecting sections and reading values -----------------------------------------------------

TEST(ItacaDocument, SelectWalksEverySectionOfThatNameInDocumentOrder) {
    const auto doc = ItacaDocument::load(data("centro.xml"));
    const ElementList aulas = doc->select("/centro/aulas/aula");
    ASSERT_EQ(aulas.count(), 4u); // two `aulas` sections; the prefixed one is another element
    EXPECT_EQ(aulas.item(0).attr("codigo"), "A1");
    EXPECT_EQ(aulas.item(1).attr("codigo"), "A2");
    EXPECT_EQ(aulas.item(2).attr("codigo"), "B1");
    EXPECT_FALSE(aulas.item(3).hasAttr("codigo"));
    for (std::size_t i = 0; i < aulas.count(); ++i) {
        // position() counts across the whole selection, 1 to 4. The missing-attribute message
        // numbers an element within its own section instead.
        EXPECT_EQ(aulas.item(i).position(), i + 1);
        EXPECT_EQ(aulas.item(i).name(), "aula");
    }
}

TEST(ItacaDocument, SelectCountsAndEmptyPaths) {
    const auto doc = ItacaDocument::load(data("centro.xml"));
    const std::pair<const char*, std::size_t> cases[] = {
        {"/centro/docentes/docente", 1}, // a section with one element
        {"/centro/cursos/curso", 0},     // no such section
        {"/centro/aulas/docente", 0},
        {"/colegio/aulas/aula", 0}, // another root name
        {"/centro", 1},
        {"/centro/aulas", 2},
    };
    for (const auto& [path, count] : cases)
        EXPECT_EQ(doc->select(path).count(), count) << path;
    // Paths must be absolute, and every step is one plain name; a relative path or a "//" step
    // throws Error rather than selecting nothing.
    EXPECT_THROW(doc->select("centro/aulas"), Error);
    EXPECT_THROW(doc->select("/centro//aula"), Error);
}

// cut is the most characters kept, with npos for no cut; expected is the single-byte text attr()
// returns.
struct ValueCase {
    const char* path;
    std::size_t index;
    const char* attr;
    std::size_t cut;
    const char* expected; // cp1252
};

// attr() trims blanks and tabs, resolves references and turns characters that the code page lacks
// into '?'. Only then does it cut, counting characters of the trimmed text. Cutting "Aula de m…"
// at 10 keeps nine plain characters and one accented character, and a cut of 0 always gives "".
TEST(ItacaDocument, AttributeValuesAreTrimmedCutAndConverted) {
    const auto doc = ItacaDocument::load(data("centro.xml"));
    const auto npos = std::string::npos;
    const ValueCase cases[] = {
        {"/centro", 0, "codigo", npos, "46001234"}, // blanks and a tab
        {"/centro", 0, "version", npos, "1.1"},
        {"/centro", 0, "denominacion", npos, "IES Sant Jordi & Co"}, // entity resolved
        {"/centro/aulas/aula", 0, "nombre_val", npos, "Aula de m\xFAsica"},
        {"/centro/aulas/aula", 0, "nombre_cas", npos, ""}, // blanks only
        {"/centro/aulas/aula", 1, "nombre_val", npos, "Laboratori \x80 \x9A"},
        {"/centro/aulas/aula", 1, "nombre_cas", npos, "?saka ?? ?"}, // outside cp1252
        // Cuts count characters of the trimmed text, not bytes.
        {"/centro/aulas/aula", 0, "nombre_val", 4, "Aula"},
        {"/centro/aulas/aula", 0, "nombre_val", 10, "Aula de m\xFA"},
        {"/centro/aulas/aula", 2, "nombre_val", 10, "\xC1\xC9\xCD\xD3\xDA\xC0\xC8\xCC\xD2\xD9"},
        {"/centro/aulas/aula", 2, "nombre_val", 50,
         "\xC1\xC9\xCD\xD3\xDA\xC0\xC8\xCC\xD2\xD9 \xF1\xE7"},
        {"/centro/aulas/aula", 1, "nombre_cas", 2, "?s"},
        {"/centro/docentes/docente", 0, "documento", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doc->select(c.path).item(c.index).attr(c.attr, c.cut), c.expected)
            << c.path << " " << c.index << " " << c.attr << " " << c.cut;
}

// Names match only exactly and with the same case. attr() on a name that is absent throws instead
// of giving "".
TEST(ItacaDocument, AttributeNamesAreExact) {
    const auto doc = ItacaDocument::load(data("centro.xml"));
    const Element aula = doc->select("/centro/aulas/aula").item(0);
    EXPECT_TRUE(aula.hasAttr("codigo"));
    EXPECT_FALSE(aula.hasAttr("CODIGO"));
    EXPECT_FALSE(aula.hasAttr("codig"));
    EXPECT_FALSE(aula.hasAttr("codigo2"));
    EXPECT_THROW(aula.attr("Codigo"), Error);
}

// A message for a section element names the element, its number within its section and that
// section's path. The root element is named alone.
TEST(ItacaDocument, MissingAttributeNamesElementPositionAndAttribute) {
    const auto doc = ItacaDocument::load(data("centro.xml"));
    // The fourth element selected is the second of the second `aulas` section.
    EXPECT_EQ(errorOf([&] { doc->select("/centro/aulas/aula").item(3).attr("codigo"); }),
              "Falta el atributo 'codigo' en el elemento aula 2 de /centro/aulas");
    EXPECT_EQ(errorOf([&] { doc->select("/centro/docentes/docente").item(0).attr("dni"); }),
              "Falta el atributo 'dni' en el elemento docente 1 de /centro/docentes");
    EXPECT_EQ(errorOf([&] { doc->select("/centro").item(0).attr("telefono"); }),
              "Falta el atributo 'telefono' en el elemento centro");
}

// Reading several attributes at once gives what reading them one by one gives, for elements
// kept in sections (plain, with references, with long values, with several values to convert in
// one call, with a prefixed attribute that keeps them in the tree) and for the root; the first
// missing one is reported as attr() does.
TEST_F(TempDir, SeveralAttributesReadAtOnceAsOneByOne) {
    // 300 characters: a value long enough to count as long for the bulk reader.
    const std::string longValue(300, 'v');
    // Latin-1 bytes, references, an empty value and a prefixed attribute with its namespace
    // declaration, all in one aulas section.
    writeFile(
        dir_ / "c.xml",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<centro codigo=\" 46 \" version=\"1.1\"><aulas>"
        "<aula codigo=\" A1 \" nombre=\"M\xFAsica\" vacio=\"\" sala=\" Ca\xF1\xE1\xF1\xE1 \"/>"
        "<aula nombre=\"a&#38;b &lt;\" codigo=\"A2\" largo=\"" +
            longValue +
            "\"/>"
            "<aula codigo=\"A3\" x:otro=\"1\" nombre=\"z\xE9\" xmlns:x=\"urn:x\"/>"
            "</aulas></centro>");
    const auto doc = ItacaDocument::load(dir_ / "c.xml");
    const ElementList aulas = doc->select("/centro/aulas/aula");
    ASSERT_EQ(aulas.count(), 3u);
    const std::string_view names[] = {"nombre", "codigo", "nombre"};
    // Resolves the names once against this document, so that attrs() can take them again for each
    // element.
    const AttrNames lookedUp(*doc, names);
    // Every call shares this buffer. It starts with unrelated text to show that the values never
    // depend on what it held before.
    std::string scratch = "left over";
    for (std::size_t i = 0; i < aulas.count(); ++i) {
        std::string_view values[3];
        aulas.item(i).attrs(names, values, scratch);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(values[k], aulas.item(i).attr(names[k])) << i << " " << names[k];
        std::string_view again[3];
        aulas.item(i).attrs(lookedUp, again, scratch);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(again[k], aulas.item(i).attr(names[k])) << i << " " << names[k];
    }
    // A name asked for twice gives the same value twice. Several values that need converting are
    // read in a single call.
    const std::string_view converted[] = {"sala", "codigo", "nombre", "sala"};
    std::string_view four[4];
    aulas.item(0).attrs(converted, four, scratch);
    EXPECT_EQ(four[0], "Ca\xF1\xE1\xF1\xE1");
    EXPECT_EQ(four[1], "A1");
    EXPECT_EQ(four[2], "M\xFAsica");
    EXPECT_EQ(four[3], "Ca\xF1\xE1\xF1\xE1");
    std::string_view one[1];
    const std::string_view largo[] = {"largo"};
    aulas.item(1).attrs(largo, one, scratch);
    EXPECT_EQ(one[0], longValue);
    // The root is read through the same call and gets the same trimming.
    const std::string_view root[] = {"version", "codigo"};
    std::string_view two[2];
    doc->select("/centro").item(0).attrs(root, two, scratch);
    EXPECT_EQ(two[0], "1.1");
    EXPECT_EQ(two[1], "46");

    // Only the first missing name, "falta", is reported, whether the names come as plain views or
    // as AttrNames.
    const std::string_view missing[] = {"codigo", "falta", "tampoco"};
    std::string_view three[3];
    EXPECT_EQ(errorOf([&] { aulas.item(0).attrs(missing, three, scratch); }),
              "Falta el atributo 'falta' en el elemento aula 1 de /centro/aulas");
    EXPECT_EQ(errorOf([&] { aulas.item(0).attrs(AttrNames(*doc, missing), three, scratch); }),
              "Falta el atributo 'falta' en el elemento aula 1 de /centro/aulas");
    // Names looked up in another document are looked up again for this one.
    const auto other = ItacaDocument::load(dir_ / "c.xml");
    const std::string_view codigo[] = {"codigo"};
    std::string_view fromOther[1];
    aulas.item(0).attrs(AttrNames(*other, codigo), fromOther, scratch);
    EXPECT_EQ(fromOther[0], "A1");
    EXPECT_EQ(errorOf([&] { doc->select("/centro").item(0).attrs(missing, three, scratch); }),
              "Falta el atributo 'falta' en el elemento centro");
}

// --- Loading ----------------------------------------------------------------------------------

// Short values are looked at and copied a word at a time: a value of any length keeps every
// byte, and an ampersand written as &#38; is found wherever it stands.
TEST_F(TempDir, ValuesOfEveryLengthKeepEveryByte) {
    // For each length 0 to 20, one plain value "abc…" and, for each position in it, a copy with
    // that character written as &#38;. That gives 21 + (0 + 1 + … + 20) = 231 elements. Length 3
    // at position 1 gives "a&#38;c", read back as "a&c".
    std::string xml = "<centro><aulas>";
    std::vector<std::string> expected;
    for (std::size_t length = 0; length <= 20; ++length) {
        std::string plain;
        for (std::size_t i = 0; i < length; ++i)
            plain += static_cast<char>('a' + i);
        xml += "<aula nombre=\"" + plain + "\"/>";
        expected.push_back(plain);
        for (std::size_t at = 0; at < length; ++at) {
            xml +=
                "<aula nombre=\"" + plain.substr(0, at) + "&#38;" + plain.substr(at + 1) + "\"/>";
            expected.push_back(plain.substr(0, at) + "&" + plain.substr(at + 1));
        }
    }
    xml += "</aulas></centro>";
    writeFile(dir_ / "c.xml", xml);
    const auto doc = ItacaDocument::load(dir_ / "c.xml");
    const ElementList aulas = doc->select("/centro/aulas/aula");
    ASSERT_EQ(aulas.count(), expected.size());
    for (std::size_t i = 0; i < aulas.count(); ++i)
        EXPECT_EQ(aulas.item(i).attr("nombre"), expected[i]) << i;
}

// Each message must mention every listed fragment: the file's name, the reason and, for XML that
// cannot be parsed, the line.
TEST(ItacaDocument, FilesThatAreNotCentreDocumentsAreRefused) {
    struct Case {
        fs::path file;
        std::vector<std::string> mentions;
    };
    // The last case loads the fixtures folder itself, whose message must mention a folder.
    const Case cases[] = {
        {data("not_xml.xml"), {"not_xml.xml", "no es un documento XML válido", "(línea 1"}},
        {data("root_colegio.xml"), {"root_colegio.xml", "'colegio'", "'centro'"}},
        {data("no_such_file.xml"), {"no_such_file.xml", "No se puede leer"}},
        {data(""), {"No se puede leer", "carpeta"}},
    };
    for (const auto& c : cases) {
        std::string message;
        try {
            ItacaDocument::load(c.file);
            message = "no error";
        } catch (const LoadError& e) {
            message = e.what();
        }
        for (const auto& m : c.mentions)
            EXPECT_NE(message.find(m), std::string::npos) << message << " / " << m;
    }
}

// What the parser finds wrong reaches the user in Spanish, with the names and lines it gives and
// the line and column where it stopped; a complaint without a translation keeps the parser's own
// text after a Spanish sentence.
TEST_F(TempDir, ParserComplaintsAreSpanishWithLineAndColumn) {
    // 300 nested <a> tags. The parser refuses the 257th: 257 × 3 = 771 characters, so it reports
    // column 772.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    // Each case has either its own bytes, written to centro.xml in the scratch folder, or the name
    // of a fixture.
    struct Case {
        const char* what;
        std::string bytes; // the file; empty: `fixture` instead
        const char* fixture;
        std::string complaint;
    };
    const Case cases[] = {
        {"entity expansion bomb", "", "laughs.xml",
         "sus referencias de entidad forman un bucle o crecen sin medida (línea 11, columna 20)"},
        {"elements nested too deep", deep, nullptr,
         "los elementos están anidados a más de 256 niveles (línea 1, columna 772)"},
        {"premature end", "<centro>\n<a x=\"1\">\n", nullptr,
         "el archivo se acaba antes de cerrar el elemento 'a' abierto en la línea 2 (línea 3, "
         "columna 1)"},
        {"mismatched tag", "", "malformed.xml",
         "la etiqueta de cierre '</aulas>' no corresponde a la de inicio '<aula>' de la línea 4 "
         "(línea 5, columna 11)"},
        {"control character", "<centro>\x01</centro>", nullptr,
         "contiene un carácter que XML no admite (código 1) (línea 1, columna 9)"},
        {"control character in a value", "<centro a=\"\x01\"/>", nullptr,
         "el valor de un atributo contiene un carácter que XML no admite (línea 1, columna 12)"},
        {"character reference to a control", "<centro>&#1;</centro>", nullptr,
         "una referencia de carácter da un carácter que XML no admite (código 1) (línea 1, "
         "columna 13)"},
        {"Latin-1 bytes in a UTF-8 document",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<centro a=\"\xE9\"/>", nullptr,
         "contiene bytes que no son UTF-8 válido (0xE9 0x22 0x2F 0x3E); un archivo en otra "
         "codificación debe declararla (línea 2, columna 12)"},
        {"empty file", "", "empty.xml", "no tiene contenido (línea 1, columna 1)"},
        {"text instead of XML", "", "not_xml.xml",
         "no empieza por un elemento (falta el '<' de la etiqueta de inicio) (línea 1, columna 1)"},
        {"a second root", "<centro>\n<a/>\n</centro>\n<otro/>\n", nullptr,
         "hay contenido después del final del elemento raíz (línea 4, columna 1)"},
        {"repeated attribute", "<centro a=\"1\" a=\"2\"/>", nullptr,
         "el atributo 'a' está repetido en un mismo elemento (línea 1, columna 20)"},
        {"value without quotes", "<centro a=1/>", nullptr,
         "el valor de un atributo no va entre comillas (línea 1, columna 11)"},
        {"value without its closing quote", "<centro a=\"1\" b=\"2></centro>", nullptr,
         "el valor de un atributo contiene un '<' (o le falta la comilla de cierre) (línea 1, "
         "columna 20)"},
        {"attributes run together", "<centro a=\"1 b=\"2\"></centro>", nullptr,
         "los atributos de una etiqueta están mal escritos (línea 1, columna 17)"},
        {"bare ampersand", "<centro>A & B</centro>", nullptr,
         "un '&' no empieza una referencia de entidad (en el texto se escribe '&amp;') (línea 1, "
         "columna 12)"},
        {"undeclared entity", "", "undeclared_entity.xml",
         "la entidad 'codigo_centro' no está declarada (línea 3, columna 32)"},
        {"undeclared prefix", "", "undeclared_prefix.xml",
         "el prefijo de espacio de nombres 'otra' de 'aulas' no está declarado (línea 2, columna "
         "31)"},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"KLINGON\"?>\n<centro/>", nullptr,
         "declara una codificación que no se conoce ('KLINGON') (línea 1, columna 39)"},
        {"unclosed comment", "<centro><!-- nota </centro>\n", nullptr,
         "un comentario no se cierra (falta '-->') (línea 2, columna 1)"},
        {"a complaint without a translation",
         "<?xml version=\"1.0\" standalone=\"quizá\"?><centro/>", nullptr,
         "el analizador XML lo rechaza con este mensaje: \"standalone accepts only 'yes' or "
         "'no'\" (línea 1, columna 33)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases with bytes overwrite the same scratch file, so each message names that one path.
        const fs::path file = c.fixture != nullptr ? data(c.fixture) : dir_ / "centro.xml";
        if (c.fixture == nullptr)
            writeFile(file, c.bytes);
        EXPECT_EQ(errorOf([&] { ItacaDocument::load(file); }),
                  "El archivo " + file.string() + " no es un documento XML válido: " + c.complaint);
    }
}

// The refusal must come as a LoadError, not just any error.
TEST(ItacaDocument, EntityExpansionBombIsRefused) {
    EXPECT_THROW(ItacaDocument::load(data("laughs.xml")), LoadError);
}

// declaredEncoding() gives the name as the declaration writes it, or "" when there is none, as for
// UTF-16 without a declaration. The values read are the same bytes in every encoding.
TEST(ItacaDocument, ReadsEveryEncodingTheParserKnows) {
    struct Case {
        const char* file;
        const char* declared;
        const char* secondName;
    };
    const Case cases[] = {
        {"utf16le.xml", "UTF-16", "Taller"},
        {"utf16be.xml", "UTF-16", "Taller"},
        {"utf16_nodecl.xml", "", "Taller"},
        {"latin1.xml", "ISO-8859-1", "Taller"},
        {"cp1252.xml", "windows-1252", "Taller \x80 \x9A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto doc = ItacaDocument::load(data(c.file));
        EXPECT_EQ(doc->declaredEncoding(), c.declared);
        EXPECT_EQ(doc->select("/centro").item(0).attr("denominacion"), "Escola \xD1");
        const ElementList aulas = doc->select("/centro/aulas/aula");
        ASSERT_EQ(aulas.count(), 2u);
        EXPECT_EQ(aulas.item(0).attr("nombre_val"), "M\xFAsica \xE0\xE8\xE9");
        EXPECT_EQ(aulas.item(1).attr("nombre_val"), c.secondName);
    }
    // Only the windows-1252 file holds these bytes in nombre_cas; they come back unchanged.
    EXPECT_EQ(ItacaDocument::load(data("cp1252.xml"))
                  ->select("/centro/aulas/aula")
                  .item(1)
                  .attr("nombre_cas"),
              "\x8Cuvre \x9E \x9F");
    EXPECT_EQ(ItacaDocument::load(data("centro.xml"))->declaredEncoding(), "UTF-8");
}

// --- External entities ------------------------------------------------------------------------

// Every attribute of every element, read the way the readers read them.
void collectAttributes(xmlNode* node, std::vector<std::string>& out) {
    // Walks siblings and, recursively, their children. Each element is wrapped in an Element so
    // that every attribute goes through attr(), where any resolved entity text would show.
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        const Element e(node, 1);
        for (xmlAttr* a = node->properties; a != nullptr; a = a->next)
            out.push_back(e.attr(reinterpret_cast<const char*>(a->name)));
        collectAttributes(node->children, out);
    }
}

class ExternalEntities : public TempDir {
protected:
    // Writes the file with the marker and a DTD that chains a parameter entity to it. Through that
    // chain it declares leak with the file's text, and fuera as a direct external entity.
    void SetUp() override {
        TempDir::SetUp();
        secretFile_ = dir_ / "secreto.txt";
        writeFile(secretFile_, kSecret);
        writeFile(dir_ / "evil.dtd", "<!ENTITY % file SYSTEM \"" + secretFile_.string() +
                                         "\">\n<!ENTITY % def \"<!ENTITY leak '%file;'>\">\n%def;\n"
                                         "<!ENTITY fuera SYSTEM \"" +
                                         secretFile_.string() + "\">\n");
    }
    // Five documents, each trying to bring the file's text in by another route: system entities in
    // attributes and in content, an attribute default, parameter entities, an external DTD subset
    // and XInclude.
    std::vector<std::string> variants() const {
        const std::string secret = secretFile_.string();
        const std::string secretUrl = "file://" + secret;
        const std::string dtd = (dir_ / "evil.dtd").string();
        return {
            // An external entity in an attribute value (not allowed by XML).
            "<!DOCTYPE centro [<!ENTITY x SYSTEM \"" + secretUrl +
                "\">]>\n"
                "<centro codigo=\"&x;\"><aulas><aula codigo=\"&x;\"/></aulas></centro>",
            // An external entity in content, and its text through an attribute default.
            "<!DOCTYPE centro [<!ENTITY x SYSTEM \"" + secret +
                "\">\n"
                "<!ATTLIST aula nombre CDATA \"&x;\">]>\n"
                "<centro codigo=\"1\"><aulas><aula codigo=\"a\">&x;</aula></aulas></centro>",
            // An external parameter entity that declares the entity used in an attribute.
            "<!DOCTYPE centro [<!ENTITY % p SYSTEM \"" + dtd +
                "\"> %p;]>\n"
                "<centro codigo=\"&leak;\"><aulas><aula codigo=\"&leak;\">&fuera;</aula>"
                "</aulas></centro>",
            // An external DTD subset doing the same.
            "<!DOCTYPE centro SYSTEM \"" + dtd +
                "\">\n"
                "<centro codigo=\"&leak;\"><aulas><aula codigo=\"&leak;\">&fuera;</aula>"
                "</aulas></centro>",
            // XInclude is not processed.
            "<centro xmlns:xi=\"http://www.w3.org/2001/XInclude\" codigo=\"1\">"
            "<xi:include href=\"" +
                secret + "\" parse=\"text\"/></centro>",
        };
    }
    static constexpr const char* kSecret = "CONTENIDO-SECRETO-4F2A";
    fs::path secretFile_;
};

// A document is either refused, and then its message must not carry the marker, or it is loaded.
// In that case no attribute and no saved byte may carry it. values must not be empty, which shows
// that the walk read something.
TEST_F(ExternalEntities, LocalFilesNeverReachTheDocument) {
    int index = 0;
    for (const std::string& xml : variants()) {
        SCOPED_TRACE(index);
        const fs::path file = dir_ / ("ataque" + std::to_string(index++) + ".xml");
        writeFile(file, "<?xml version=\"1.0\"?>\n" + xml);
        std::shared_ptr<ItacaDocument> doc;
        try {
            doc = ItacaDocument::load(file);
        } catch (const LoadError& e) {
            EXPECT_EQ(std::string(e.what()).find(kSecret), std::string::npos);
            continue; // refused outright: nothing was read
        }
        std::vector<std::string> values;
        collectAttributes(doc->select("/centro").item(0).node(), values);
        EXPECT_FALSE(values.empty());
        for (const auto& v : values)
            EXPECT_EQ(v.find(kSecret), std::string::npos) << v;
        const fs::path saved = dir_ / "guardado.xml";
        doc->save(saved);
        EXPECT_EQ(readFile(saved).find(kSecret), std::string::npos);
    }
}

TEST_F(ExternalEntities, LoaderRefusesEvenWhenAParserAsksForEntities) {
    ItacaDocument::load(data("centro.xml")); // installs the refusing loader
    int index = 0;
    for (const std::string& xml : variants()) {
        SCOPED_TRACE(index);
        const fs::path file = dir_ / ("ataque" + std::to_string(index++) + ".xml");
        writeFile(file, "<?xml version=\"1.0\"?>\n" + xml);
        // These flags ask libxml2 to load DTDs and substitute entities. Only the loader installed
        // by the earlier load stands between them and the file.
        xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr,
                                    XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR |
                                        XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        if (doc == nullptr)
            continue;
        xmlChar* dump = nullptr;
        int size = 0;
        // Dumps the whole parsed tree, so that any substituted text would appear in it.
        xmlDocDumpMemory(doc, &dump, &size);
        const std::string text(reinterpret_cast<const char*>(dump), static_cast<size_t>(size));
        xmlFree(dump);
        xmlFreeDoc(doc);
        EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
    }
}

// --- Building and saving ----------------------------------------------------------------------

// True when no node under `node` is anything but an element.
bool onlyElements(const xmlNode* node) {
    // Recurses through every level, so whitespace text anywhere under the root fails the check.
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        if (child->type != XML_ELEMENT_NODE || !onlyElements(child))
            return false;
    return true;
}

using SaveTest = TempDir;

TEST_F(SaveTest, BuiltDocumentRoundTrips) {
    auto doc = ItacaDocument::load(data("centro.xml"));
    // The old root's codigo is copied out before replaceRoot, and later written onto the new root.
    const Element oldRoot = doc->select("/centro").item(0);
    const std::string codigo = oldRoot.attr("codigo");

    Element root = doc->replaceRoot("centro");
    root.setAttribute("codigo", codigo);
    root.setAttribute("denominacion", "Jos\xE9 & <Ana> \"q\" 'p' \x80 \x9C");
    root.setAttribute("curso", "");
    root.setAttribute("fecha_exportacion", "10/12/2026 12:00:00");
    root.setAttribute("version", "1.1");
    root.setAttribute("curso", "2025"); // set again: keeps its place
    Element grupos = root.appendChild("horarios_grupo");
    for (int i = 0; i < 3; ++i) {
        Element line = grupos.appendChild("horario_grupo");
        line.setAttribute("plantilla", "M1");
        line.setAttribute("sesion_orden", std::to_string(i + 1));
        line.setAttribute("idioma", "");
    }
    root.appendChild("horarios_ocupaciones");
    // Built purely from elements, so the saved file has no indentation text that a reader could
    // trip on.
    EXPECT_TRUE(onlyElements(root.node()));

    const fs::path out = dir_ / "ResultadoHorvexcentro.xml";
    // The save leaves exactly one file in the folder: the destination, with no temporary file
    // beside it.
    doc->save(out);
    EXPECT_EQ(listing(), std::vector<std::string>{"ResultadoHorvexcentro.xml"});

    const std::string bytes = readFile(out);
    // centro.xml declares UTF-8, so the saved file starts with that declaration.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << bytes;
    // Comment and processing instruction stay before the new root; the old content is gone.
    const auto comment = bytes.find("<!-- Centro de pruebas -->");
    const auto pi = bytes.find("<?horvex prueba?>");
    const auto rootTag = bytes.find("<centro ");
    ASSERT_NE(comment, std::string::npos);
    ASSERT_NE(pi, std::string::npos);
    ASSERT_NE(rootTag, std::string::npos);
    EXPECT_LT(comment, rootTag);
    EXPECT_LT(pi, rootTag);
    EXPECT_EQ(bytes.find("<aulas"), std::string::npos);
    EXPECT_EQ(bytes.find("extra="), std::string::npos);
    // Attributes in the order first set.
    const std::string tag = bytes.substr(rootTag, bytes.find('>', rootTag) - rootTag);
    std::vector<std::size_t> at;
    for (const char* a : {"codigo=", "denominacion=", "curso=", "fecha_exportacion=", "version="})
        at.push_back(tag.find(a));
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << tag;
    EXPECT_EQ(at.front(), std::string("<centro ").size());

    const auto again = ItacaDocument::load(out);
    const Element r = again->select("/centro").item(0);
    // The value read before replaceRoot survives into the rebuilt file.
    EXPECT_EQ(r.attr("codigo"), "46001234");
    EXPECT_EQ(r.attr("denominacion"), "Jos\xE9 & <Ana> \"q\" 'p' \x80 \x9C");
    EXPECT_EQ(r.attr("curso"), "2025");
    const ElementList lines = again->select("/centro/horarios_grupo/horario_grupo");
    ASSERT_EQ(lines.count(), 3u);
    EXPECT_EQ(lines.item(2).attr("sesion_orden"), "3");
    // An attribute set to "" is written and read back as present and empty.
    EXPECT_TRUE(lines.item(0).hasAttr("idioma"));
    EXPECT_EQ(lines.item(0).attr("idioma"), "");
    EXPECT_EQ(again->select("/centro/horarios_ocupaciones").count(), 1u);
    EXPECT_EQ(again->select("/centro/aulas/aula").count(), 0u);
}

TEST_F(SaveTest, ControlCharactersCannotBreakTheSavedFile) {
    auto doc = ItacaDocument::load(data("centro.xml"));
    Element root = doc->replaceRoot("centro");
    // The literal is split so that the hex escape ends before 'b'; otherwise "\x01b" would be one
    // escape. The explicit length 5 keeps all five characters.
    root.setAttribute("codigo", std::string("a\x01"
                                            "b\tc",
                                            5));
    const fs::path out = dir_ / "out.xml";
    doc->save(out);
    // XML cannot hold \x01, so it comes back as '?', while the tab survives.
    EXPECT_EQ(ItacaDocument::load(out)->select("/centro").item(0).attr("codigo"), "a?b\tc");
}

TEST_F(SaveTest, SavedFileKeepsTheDeclaredEncoding) {
    struct Case {
        const char* file;
        std::string start;
    };
    // The save uses the source's declared encoding. The UTF-16LE file starts with the byte-order
    // mark FF FE and "<?xml" in two bytes per character: 2 + 5 × 2 = 12 bytes. A file with no
    // declaration is written as UTF-8 with one.
    const Case cases[] = {
        {"latin1.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"},
        {"cp1252.xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"},
        {"utf16le.xml", std::string("\xFF\xFE<\0?\0x\0m\0l\0", 12)},
        {"utf16_nodecl.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto doc = ItacaDocument::load(data(c.file));
        Element root = doc->replaceRoot("centro");
        root.setAttribute("denominacion", "Escola \xD1 \x80 \x9A");
        const fs::path out = dir_ / (std::string("Resultado") + c.file);
        doc->save(out);
        const std::string bytes = readFile(out);
        EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
        const auto again = ItacaDocument::load(out);
        // A source with no declaration reads back as UTF-8, because the saved copy gains that
        // declaration.
        EXPECT_EQ(again->declaredEncoding(),
                  doc->declaredEncoding().empty() ? std::string("UTF-8") : doc->declaredEncoding());
        EXPECT_EQ(again->select("/centro").item(0).attr("denominacion"), "Escola \xD1 \x80 \x9A");
    }
    // Latin-1 has no euro sign: it is written as a character reference.
    const std::string latin1 = readFile(dir_ / "Resultadolatin1.xml");
    EXPECT_NE(latin1.find("Escola \xD1 &#8364;"), std::string::npos) << latin1;
}

// With no declaration, declaredEncoding() is "". The saved file declares UTF-8, and the single
// byte given to setAttribute appears in its two-byte UTF-8 form.
TEST_F(SaveTest, DocumentWithoutDeclarationIsSavedAsUtf8WithOne) {
    writeFile(dir_ / "sin.xml", "<centro codigo=\"1\"/>");
    auto doc = ItacaDocument::load(dir_ / "sin.xml");
    EXPECT_EQ(doc->declaredEncoding(), "");
    doc->replaceRoot("centro").setAttribute("denominacion", "Escola \xD1");
    doc->save(dir_ / "con.xml");
    const std::string bytes = readFile(dir_ / "con.xml");
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << bytes;
    EXPECT_NE(bytes.find("Escola \xC3\x91"), std::string::npos);
}

// The existing file is replaced, not appended to, and nothing else is left in the folder.
TEST_F(SaveTest, ReplacesAnExistingFile) {
    const fs::path out = dir_ / "out.xml";
    writeFile(out, "viejo");
    auto doc = ItacaDocument::load(data("centro.xml"));
    doc->replaceRoot("centro").setAttribute("codigo", "nuevo");
    doc->save(out);
    EXPECT_EQ(ItacaDocument::load(out)->select("/centro").item(0).attr("codigo"), "nuevo");
    EXPECT_EQ(listing(), std::vector<std::string>{"out.xml"});
}

TEST_F(SaveTest, FailedSaveLeavesEverythingAsItWas) {
    auto doc = ItacaDocument::load(data("centro.xml"));
    doc->replaceRoot("centro").setAttribute("codigo", "nuevo");

    writeFile(dir_ / "archivo.txt", "soy un archivo");
    fs::create_directory(dir_ / "carpeta.xml");
    // A name that fits (254 bytes of the 255 a name may have), with no room left for the
    // temporary name made from it, however short the process number in that name is.
    const std::string longName = std::string(250, 'r') + ".xml";
    writeFile(dir_ / longName, "viejo");

    // Each destination fails for a different reason. Every message must name the destination, and
    // the folder listing must stay as it was.
    const fs::path cases[] = {
        dir_ / "no_existe" / "out.xml",   // folder missing
        dir_ / "archivo.txt" / "out.xml", // "folder" is a file
        dir_ / "carpeta.xml",             // destination is a folder
        dir_ / longName,                  // the temporary file cannot be created
    };
    const auto before = listing();
    for (const auto& dest : cases) {
        SCOPED_TRACE(dest.string());
        const std::string message = errorOf([&] { doc->save(dest); });
        EXPECT_NE(message.find("No se puede guardar el archivo"), std::string::npos) << message;
        EXPECT_NE(message.find(dest.string()), std::string::npos) << message;
        EXPECT_EQ(listing(), before);
    }
    // The long-named file keeps its old content: the failure happened before anything replaced it.
    EXPECT_EQ(readFile(dir_ / longName), "viejo");
    EXPECT_EQ(readFile(dir_ / "archivo.txt"), "soy un archivo");
    EXPECT_TRUE(fs::is_directory(dir_ / "carpeta.xml"));
    EXPECT_TRUE(fs::is_empty(dir_ / "carpeta.xml"));
}

TEST_F(SaveTest, FailedSaveIntoReadOnlyFolderKeepsTheOldFile) {
    const fs::path out = dir_ / "out.xml";
    writeFile(out, "viejo");
    // Removes write permission from the scratch folder. If a file can still be created there, the
    // user ignores permissions, so the test restores them and skips.
    fs::permissions(dir_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    if (std::ofstream(dir_ / "prueba").is_open()) {
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        GTEST_SKIP() << "this user writes into read-only folders (root)";
    }
    auto doc = ItacaDocument::load(data("centro.xml"));
    doc->replaceRoot("centro");
    EXPECT_THROW(doc->save(out), Error);
    // Permissions are restored before the checks so that the file can be read and the scratch
    // folder removed.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(readFile(out), "viejo");
    EXPECT_EQ(listing(), std::vector<std::string>{"out.xml"});
}

// Content written straight into the file must give the very bytes that the same content built
// as a tree gives: whatever reads the result sees the same document.
TEST_F(SaveTest, StreamedContentIsSavedExactlyAsTheSameTree) {
    // Values that test escaping: markup characters, both quote signs, bytes of the upper range,
    // control characters with an embedded NUL, an empty string and surrounding blanks.
    const std::string tricky[] = {"Jos\xE9 & <Ana> \"q\" 'p' \x80 \x9C \x81 \xFF",
                                  std::string("a\x01"
                                              "b\tc\nd\re\0f",
                                              12),
                                  "", "  espacios  "};
    for (const char* input :
         {"centro.xml", "latin1.xml", "cp1252.xml", "utf16le.xml", "utf16_nodecl.xml"}) {
        SCOPED_TRACE(input);
        // Both documents get the same root through this one function, so only how the sections are
        // written differs.
        const auto build = [&](ItacaDocument& doc) {
            Element root = doc.replaceRoot("centro");
            root.setAttribute("codigo", tricky[0]);
            root.setAttribute("denominacion", tricky[1]);
            root.setAttribute("curso", "");
            return root;
        };

        auto tree = ItacaDocument::load(data(input));
        Element root = build(*tree);
        Element groups = root.appendChild("horarios_grupo");
        for (const std::string& v : tricky) {
            Element line = groups.appendChild("horario_grupo");
            line.setAttribute("plantilla", "M1");
            line.setAttribute("docente", v);
            line.setAttribute("idioma", "");
        }
        root.appendChild("horarios_ocupaciones");
        tree->save(dir_ / "arbol.xml");

        auto streamed = ItacaDocument::load(data(input));
        build(*streamed);
        // The same sections as the tree, written through ElementWriter while saving. The two files
        // must be byte for byte equal in every source encoding.
        streamed->save(dir_ / "flujo.xml", [&](ElementWriter& out) {
            out.startElement("horarios_grupo");
            for (const std::string& v : tricky) {
                out.startElement("horario_grupo");
                out.attribute("plantilla", "M1");
                out.attribute("docente", v);
                out.attribute("idioma", "");
                out.endElement();
            }
            out.endElement();
            out.startElement("horarios_ocupaciones");
            out.endElement();
        });

        EXPECT_EQ(readFile(dir_ / "flujo.xml"), readFile(dir_ / "arbol.xml"));
    }
}

TEST_F(SaveTest, StreamedContentIsWrittenInPiecesOfAnySize) {
    auto doc = ItacaDocument::load(data("latin1.xml"));
    doc->replaceRoot("centro");
    // 50000 elements, many times one piece of output. Each docente holds a character that Latin-1
    // lacks, so every element also carries a character reference.
    const int lines = 50000; // far beyond one piece handed to the output
    doc->save(dir_ / "out.xml", [&](ElementWriter& out) {
        out.startElement("horarios_grupo");
        for (int i = 0; i < lines; ++i) {
            out.startElement("horario_grupo");
            out.attribute("sesion_orden", std::to_string(i));
            out.attribute("docente", "Mu\xF1oz \x80");
            out.endElement();
        }
        out.endElement();
    });
    const auto again = ItacaDocument::load(dir_ / "out.xml");
    const ElementList read = again->select("/centro/horarios_grupo/horario_grupo");
    ASSERT_EQ(read.count(), static_cast<std::size_t>(lines));
    // Spot-checks the first, the second, the middle and the last elements, to catch dropped or
    // reordered pieces.
    for (const int i : {0, 1, lines / 2, lines - 1}) {
        EXPECT_EQ(read.item(i).attr("sesion_orden"), std::to_string(i));
        EXPECT_EQ(read.item(i).attr("docente"), "Mu\xF1oz \x80");
    }
}

TEST_F(SaveTest, StreamedContentThatFailsSavesNothing) {
    const fs::path out = dir_ / "out.xml";
    writeFile(out, "viejo");
    auto doc = ItacaDocument::load(data("centro.xml"));
    doc->replaceRoot("centro");
    // Each misuse must throw Error, leave the old file's bytes untouched and leave no other file
    // in the folder.
    const auto misuse = [&](const std::function<void(ElementWriter&)>& content) {
        EXPECT_THROW(doc->save(out, content), Error);
        EXPECT_EQ(readFile(out), "viejo");
        EXPECT_EQ(listing(), std::vector<std::string>{"out.xml"});
    };
    // Writes 100000 elements before failing, so a failure late in the content also leaves nothing
    // behind.
    misuse([](ElementWriter& w) {
        for (int i = 0; i < 100000; ++i) {
            w.startElement("horario_grupo");
            w.endElement();
        }
        throw Error("fallo a medias");
    });
    misuse([](ElementWriter& w) {
        w.startElement("horarios_grupo");
        w.startElement("horario_grupo");
        w.endElement();
        w.attribute("plantilla", "M1"); // its start tag is long closed
    });
    misuse([](ElementWriter& w) { w.endElement(); }); // the root is not the content's to close
}

// Section elements read the same whether their values are plain text, carry references or come
// with namespaces; changing one and saving the document keeps all its attributes in order.
TEST_F(SaveTest, SectionElementsKeepEveryAttributeHoweverTheyAreWritten) {
    // The entity e is declared as "E&#38;#38;F". The reference is resolved once when it is
    // declared ("E&#38;F") and again when used, giving "E&F". The ATTLIST default for def must
    // never appear in what is read.
    writeFile(dir_ / "c.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE centro [<!ENTITY e \"E&#38;#38;F\">"
                              "<!ATTLIST aula def CDATA \"por defecto\">]>\n"
                              "<centro codigo=\"1\"><aulas>"
                              "<aula codigo=\" A1 \" nombre=\"x&#9;y &#233;\" vacio=\"\"/>"
                              "<aula codigo=\"A2\" nombre=\"&e;\"/>"
                              "<aula codigo=\"A3\" nombre=\"a&#38;b &lt;\"/>"
                              "<aula codigo=\"A4\" x:otro=\"1\" nombre=\"z\" xmlns:x=\"urn:x\"/>"
                              "</aulas></centro>");
    auto doc = ItacaDocument::load(dir_ / "c.xml");
    ElementList aulas = doc->select("/centro/aulas/aula");
    ASSERT_EQ(aulas.count(), 4u);
    EXPECT_EQ(aulas.item(0).attr("codigo"), "A1");
    EXPECT_EQ(aulas.item(0).attr("nombre"), "x\ty \xE9");
    EXPECT_TRUE(aulas.item(0).hasAttr("vacio"));
    EXPECT_EQ(aulas.item(0).attr("vacio"), "");
    EXPECT_EQ(aulas.item(1).attr("nombre"), "E&F");
    EXPECT_EQ(aulas.item(2).attr("nombre"), "a&b <");
    EXPECT_EQ(aulas.item(3).attr("nombre"), "z");
    // x:otro has the local name otro, but hasAttr matches only the unprefixed name.
    EXPECT_FALSE(aulas.item(3).hasAttr("otro")) << "a prefixed attribute is another one";
    for (std::size_t i = 0; i < aulas.count(); ++i)
        EXPECT_FALSE(aulas.item(i).hasAttr("def")) << "DTD defaults are not read";
    EXPECT_NE(errorOf([&] {
                  aulas.item(2).attr("falta");
              }).find("Falta el atributo 'falta' en el elemento aula 3 de /centro/aulas"),
              std::string::npos);

    // Changing nombre keeps its place; the new attribute goes after the existing ones.
    Element first = aulas.item(0);
    first.setAttribute("nombre", "cambiado");
    first.setAttribute("nuevo", "n");
    EXPECT_EQ(first.attr("codigo"), "A1");
    EXPECT_EQ(first.attr("nombre"), "cambiado");
    doc->save(dir_ / "out.xml");

    const std::string bytes = readFile(dir_ / "out.xml");
    // Reads the saved bytes back with plain libxml2 and lists each aula's attributes as
    // name=value. This shows that codigo is stored untrimmed, that otro keeps its place, that the
    // namespace declaration is not an attribute and that no default was written.
    xmlDocPtr saved = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    ASSERT_NE(saved, nullptr);
    std::vector<std::string> lines;
    for (xmlNode* a = xmlDocGetRootElement(saved)->children->children; a; a = a->next) {
        std::string line;
        for (xmlAttr* p = a->properties; p != nullptr; p = p->next) {
            xmlChar* v = xmlNodeListGetString(saved, p->children, 1);
            line += std::string(reinterpret_cast<const char*>(p->name)) + "=" +
                    reinterpret_cast<const char*>(v) + ";";
            xmlFree(v);
        }
        lines.push_back(line);
    }
    xmlFreeDoc(saved);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "codigo= A1 ;nombre=cambiado;vacio=;nuevo=n;",
                         "codigo=A2;nombre=E&F;",
                         "codigo=A3;nombre=a&b <;",
                         "codigo=A4;otro=1;nombre=z;",
                     }));
}

// The save replaces the link itself with a regular file. The file it pointed to keeps its old
// content.
TEST_F(SaveTest, SymbolicLinkIsReplacedNotWrittenThrough) {
    const fs::path target = dir_ / "destino.xml";
    const fs::path link = dir_ / "enlace.xml";
    writeFile(target, "viejo");
    fs::create_symlink(target, link);

    auto doc = ItacaDocument::load(data("centro.xml"));
    doc->replaceRoot("centro").setAttribute("codigo", "nuevo");
    doc->save(link);

    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ItacaDocument::load(link)->select("/centro").item(0).attr("codigo"), "nuevo");
    EXPECT_EQ(readFile(target), "viejo");
    EXPECT_EQ(listing(), (std::vector<std::string>{"destino.xml", "enlace.xml"}));
}

} // namespace
