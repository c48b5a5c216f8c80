// Loading a centre document: libxml2's parser set up so that nothing outside the document is
// ever read (no network, no DTD, no external entity) and Windows-1252 is read whether libxml2
// converts it or not; fed from an open stream so that an I/O error is told apart from a parse
// error; its first error kept for the message, in Spanish; the elements inside the sections handed
// to the item store instead of the tree.

#include "itaca/cp1252_encoding.h"
#include "itaca/document.h"
#include "itaca/item_store.h"
#include "itaca/parse_complaint.h"
#include "itaca/xml.h"
#include "platform/error_text.h"
#include "platform/open_file.h"
#include "platform/path_text.h"

#include <cerrno>
#include <cstdio>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <mutex>
#include <system_error>

namespace pelmira::itaca {

namespace fs = std::filesystem;

namespace {

// Nothing outside the document itself is ever read: no DTD, no external entity, whatever the
// document asks for and whatever options some other code may set.
xmlParserInputPtr refuseExternalEntity(const char* /*url*/, const char* /*id*/,
                                       xmlParserCtxtPtr ctxt) {
    if (ctxt != nullptr)
        ctxt->errNo = XML_IO_NETWORK_ATTEMPT;
    return nullptr;
}

// Once for the process, before the first document: the refusing entity loader, and Windows-1252
// where libxml2 cannot convert it itself.
void setUpLibxml2() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
        ensureCp1252Encoding();
    });
}

// Reading the file: the parser pulls from an open stream, so that an I/O error is told apart
// from a parse error.
struct Source {
    std::FILE* file = nullptr;
    int readErrno = 0;
};

int readSource(void* context, char* buffer, int len) {
    auto* src = static_cast<Source*>(context);
    const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(len), src->file);
    if (n == 0 && std::ferror(src->file)) {
        src->readErrno = errno != 0 ? errno : EIO;
        return -1;
    }
    return static_cast<int>(n);
}

int closeSource(void* /*context*/) {
    return 0;
}

// What the parser's callbacks share: the first error the parser reports, kept instead of being
// printed (what it is, in Spanish, and where the parser found it), and where the elements inside
// the sections go.
struct ParseErrors {
    std::string complaint;
    std::string place;
    bool seen = false;
    ItemStore* store = nullptr;
    // The parser of the document itself: the parsers libxml2 starts for the content of an entity
    // build into trees of their own, which the tree builder handles alone.
    xmlParserCtxtPtr main = nullptr;
    // Open elements inside an element that went to the store (that one included): none of what
    // they hold is kept.
    int skipDepth = 0;
    xmlSAXHandler tree{}; // the tree builder's callbacks
};

void collectError(void* userData, xmlErrorPtr error) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
    if (ctxt == nullptr || ctxt->_private == nullptr || error == nullptr)
        return;
    auto* errors = static_cast<ParseErrors*>(ctxt->_private);
    if (errors->seen || error->level < XML_ERR_ERROR)
        return;
    errors->seen = true;
    errors->complaint = parseComplaint(*error);
    errors->place = parsePlace(*error);
}

// The state of the document's own parser; null for the parser of an entity's content.
ParseErrors* mainState(void* ctx) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto* state = static_cast<ParseErrors*>(ctxt->_private);
    return state != nullptr && state->main == ctxt ? state : nullptr;
}

// The parser's start of an element: an element directly inside a section element goes to the
// store when it is plain, everything else to the tree.
void startElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                  int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                  const xmlChar** attributes) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    ParseErrors* state = mainState(ctx);
    if (state != nullptr) {
        if (state->skipDepth > 0) {
            ++state->skipDepth;
            return;
        }
        xmlNodePtr section = ctxt->node;
        if (ctxt->nodeNr == 2 && section != nullptr && section->type == XML_ELEMENT_NODE &&
            state->store->add(section, localname, prefix, nbNamespaces, nbAttributes, nbDefaulted,
                              attributes)) {
            state->skipDepth = 1;
            return;
        }
    }
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes,
                          nbDefaulted, attributes);
}

void endElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
    if (ParseErrors* state = mainState(ctx); state != nullptr && state->skipDepth > 0) {
        --state->skipDepth;
        return;
    }
    xmlSAX2EndElementNs(ctx, localname, prefix, uri);
}

// What lies inside a stored element is dropped; elsewhere the tree builder takes it.
bool skipping(void* ctx) {
    const ParseErrors* state = mainState(ctx);
    return state != nullptr && state->skipDepth > 0;
}

const xmlSAXHandler& treeOf(void* ctx) {
    return static_cast<ParseErrors*>(static_cast<xmlParserCtxtPtr>(ctx)->_private)->tree;
}

void characters(void* ctx, const xmlChar* ch, int len) {
    if (!skipping(ctx) && treeOf(ctx).characters != nullptr)
        treeOf(ctx).characters(ctx, ch, len);
}

void ignorableWhitespace(void* ctx, const xmlChar* ch, int len) {
    if (!skipping(ctx) && treeOf(ctx).ignorableWhitespace != nullptr)
        treeOf(ctx).ignorableWhitespace(ctx, ch, len);
}

void cdataBlock(void* ctx, const xmlChar* value, int len) {
    if (!skipping(ctx) && treeOf(ctx).cdataBlock != nullptr)
        treeOf(ctx).cdataBlock(ctx, value, len);
}

void comment(void* ctx, const xmlChar* value) {
    if (!skipping(ctx) && treeOf(ctx).comment != nullptr)
        treeOf(ctx).comment(ctx, value);
}

void processingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
    if (!skipping(ctx) && treeOf(ctx).processingInstruction != nullptr)
        treeOf(ctx).processingInstruction(ctx, target, data);
}

void reference(void* ctx, const xmlChar* name) {
    if (!skipping(ctx) && treeOf(ctx).reference != nullptr)
        treeOf(ctx).reference(ctx, name);
}

struct ParserCtxtFree {
    void operator()(xmlParserCtxtPtr ctxt) const { xmlFreeParserCtxt(ctxt); }
};

struct DocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};

} // namespace

std::shared_ptr<ItacaDocument> ItacaDocument::load(const fs::path& file) {
    setUpLibxml2();
    const std::string name = platform::pathText(file);

    std::error_code ec;
    if (fs::is_directory(file, ec))
        throw LoadError("No se puede leer el archivo " + name + ": es una carpeta");

    Source src;
    errno = 0;
    src.file = platform::openFile(file, "rb");
    if (src.file == nullptr) {
        const int err = errno;
        throw LoadError("No se puede leer el archivo " + name + ": " + platform::errnoText(err));
    }
    struct FileClose {
        std::FILE* f;
        ~FileClose() { std::fclose(f); }
    } closer{src.file};

    std::unique_ptr<xmlParserCtxt, ParserCtxtFree> ctxt(xmlCreateIOParserCtxt(
        nullptr, nullptr, readSource, closeSource, &src, XML_CHAR_ENCODING_NONE));
    if (!ctxt)
        throw LoadError("No se puede leer el archivo " + name + ": falta memoria");

    // No network, no entity substitution, no external DTD, no validation; the parser's own
    // limits against oversized documents stay on.
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT |
                                      XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ctxt->replaceEntities = 0;
    ctxt->loadsubset = 0;
    ctxt->validate = 0;
    ctxt->pedantic = 0;

    auto store = std::make_unique<ItemStore>();
    ParseErrors errors;
    errors.store = store.get();
    errors.main = ctxt.get();
    errors.tree = *ctxt->sax;
    ctxt->_private = &errors;
    ctxt->sax->startElementNs = startElement;
    ctxt->sax->endElementNs = endElement;
    ctxt->sax->characters = characters;
    ctxt->sax->ignorableWhitespace = ignorableWhitespace;
    ctxt->sax->cdataBlock = cdataBlock;
    ctxt->sax->comment = comment;
    ctxt->sax->processingInstruction = processingInstruction;
    ctxt->sax->reference = reference;
    ctxt->sax->initialized = XML_SAX2_MAGIC;
    ctxt->sax->serror = collectError;
    ctxt->sax->warning = nullptr;
    ctxt->sax->error = nullptr;
    ctxt->sax->fatalError = nullptr;

    xmlParseDocument(ctxt.get());
    std::unique_ptr<xmlDoc, DocFree> doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;

    if (src.readErrno != 0)
        throw LoadError("No se puede leer el archivo " + name + ": " +
                        platform::errnoText(src.readErrno));
    // Beyond well-formedness, a reference to an undeclared entity or an undeclared namespace
    // prefix is refused too: the values it stands for could not be read.
    if (!ctxt->wellFormed || !doc || errors.seen) {
        std::string message = "El archivo " + name + " no es un documento XML válido";
        if (errors.seen)
            message += ": " + errors.complaint + errors.place;
        throw LoadError(message);
    }

    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    if (root == nullptr || !isElement(root, "centro")) {
        std::string rootName = root != nullptr ? chars(root->name) : "";
        if (root != nullptr && root->ns != nullptr && root->ns->prefix != nullptr)
            rootName = std::string(chars(root->ns->prefix)) + ":" + rootName;
        throw LoadError("El archivo " + name +
                        " no es un documento de centro de ITACA: su elemento raíz es '" + rootName +
                        "' en lugar de 'centro'");
    }

    return std::shared_ptr<ItacaDocument>(new ItacaDocument(doc.release(), std::move(store), file));
}

} // namespace pelmira::itaca
