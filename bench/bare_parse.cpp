// The floor of every run that reads an XML file: libxml2's bare SAX2 parse of it, a start-element
// callback that counts and nothing built. The parser is set up as the centre document's loader
// sets it up (no network, no DTD, no external entity, no entity substitution, the parser's own
// limits on), fed the same way from an open stream, so that the difference between a run and
// this program is what the run does beyond reading.
//
// usage: bare_parse XML
// Prints the number of elements; exits 1 when the file is not well-formed.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

namespace {

xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr ctxt) {
    if (ctxt != nullptr)
        ctxt->errNo = XML_IO_NETWORK_ATTEMPT;
    return nullptr;
}

int readSource(void* context, char* buffer, int len) {
    auto* file = static_cast<std::FILE*>(context);
    const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(len), file);
    if (n == 0 && std::ferror(file))
        return -1;
    return static_cast<int>(n);
}

int closeSource(void*) {
    return 0;
}

unsigned long elements = 0;

void startElement(void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
                  int, const xmlChar**) {
    ++elements;
}

void ignoreError(void*, xmlErrorPtr) {}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: bare_parse XML\n");
        return 2;
    }
    xmlInitParser();
    xmlSetExternalEntityLoader(refuseExternalEntity);
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    xmlParserCtxtPtr ctxt = xmlCreateIOParserCtxt(nullptr, nullptr, readSource, closeSource, file,
                                                  XML_CHAR_ENCODING_NONE);
    if (ctxt == nullptr)
        return 1;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT |
                                XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ctxt->replaceEntities = 0;
    ctxt->loadsubset = 0;
    ctxt->validate = 0;
    ctxt->pedantic = 0;
    // Nothing built: every callback off but the start of an element and the error sink.
    std::memset(ctxt->sax, 0, sizeof *ctxt->sax);
    ctxt->sax->initialized = XML_SAX2_MAGIC;
    ctxt->sax->startElementNs = startElement;
    ctxt->sax->serror = ignoreError;
    xmlParseDocument(ctxt);
    const bool wellFormed = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);
    std::fclose(file);
    std::printf("%lu\n", elements);
    return wellFormed ? 0 : 1;
}
