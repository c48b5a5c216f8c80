// The streaming writer (ElementWriter): start tags, attribute values escaped for XML in UTF-8,
// end tags and indentation, gathered and handed to libxml2's output in large pieces.

#include "itaca/element_writer.h"

#include "text/error.h"
#include "text/text.h"

#include <cstdint>
#include <cstring>
#include <libxml/encoding.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <utility>

namespace pelmira::itaca {

namespace {

// How each cp1252 byte goes into an attribute value in UTF-8: markup characters as references,
// tab and line breaks as character references (a reader would turn them into spaces), the
// other control characters, which XML 1.0 cannot carry at all, as '?'.
struct AttributeEscapes {
    std::string byByte[256];
    bool plain[256];
    AttributeEscapes() {
        static constexpr std::pair<char, const char*> kReferences[] = {
            {'&', "&amp;"}, {'<', "&lt;"},   {'>', "&gt;"},   {'"', "&quot;"},
            {'\t', "&#9;"}, {'\n', "&#10;"}, {'\r', "&#13;"},
        };
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            std::string& e = byByte[b];
            if (b >= 0x80)
                e = text::toUtf8(std::string_view(&c, 1));
            else if (b < 0x20)
                e = "?";
            else
                e = std::string(1, c);
            for (const auto& [character, reference] : kReferences)
                if (c == character)
                    e = reference;
            plain[b] = e.size() == 1 && e[0] == c;
        }
    }
};

const AttributeEscapes& attributeEscapes() {
    static const AttributeEscapes escapes;
    return escapes;
}

void appendEscapedCp1252(std::string& out, std::string_view cp1252) {
    const AttributeEscapes& esc = attributeEscapes();
    for (const char c : cp1252) {
        const auto b = static_cast<unsigned char>(c);
        if (esc.plain[b])
            out.push_back(c);
        else
            out += esc.byByte[b];
    }
}

// The same for a value that already is UTF-8 (taken from the tree).
void appendEscapedUtf8(std::string& out, std::string_view utf8) {
    const AttributeEscapes& esc = attributeEscapes();
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 || esc.plain[b])
            out.push_back(c);
        else
            out += esc.byByte[b];
    }
}

// Whether text that is all ASCII comes out of the encoder unchanged: the encodings that extend
// ASCII (UTF-8, the ISO-8859 family, the Windows code pages 125x).
bool extendsAscii(const xmlCharEncodingHandler* encoder) {
    if (encoder == nullptr)
        return true; // no conversion: the bytes go as they are
    if (encoder->name == nullptr)
        return false;
    std::string name = encoder->name;
    for (char& c : name)
        c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    const std::string_view n = name;
    return n == "UTF-8" || n == "UTF8" || n == "ASCII" || n == "US-ASCII" ||
           n.starts_with("ISO-8859-") || n.starts_with("WINDOWS-125") || n.starts_with("CP125");
}

bool isAscii(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t any = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        any |= word;
    }
    for (; n > 0; ++p, --n)
        any |= static_cast<unsigned char>(*p);
    return (any & 0x8080808080808080ull) == 0;
}

} // namespace

ElementWriter::ElementWriter(_xmlOutputBuffer* out)
    : out_(out), encoderKeepsAscii_(extendsAscii(out->encoder)) {
    pending_.reserve(kFlushSize + 4096);
}

void ElementWriter::startElement(std::string_view name) {
    closeStartTag();
    indent(open_.size());
    pending_ += '<';
    pending_ += name;
    open_.emplace_back(name);
    startTagOpen_ = true;
}

void ElementWriter::attribute(std::string_view name, std::string_view cp1252) {
    if (!startTagOpen_)
        throw Error("No se puede poner el atributo '" + std::string(name) +
                    "': no hay elemento abierto");
    pending_ += ' ';
    pending_ += name;
    pending_ += "=\"";
    appendEscapedCp1252(pending_, cp1252);
    pending_ += '"';
}

void ElementWriter::attributeUtf8(std::string_view name, std::string_view utf8) {
    pending_ += ' ';
    pending_ += name;
    pending_ += "=\"";
    appendEscapedUtf8(pending_, utf8);
    pending_ += '"';
}

void ElementWriter::endElement() {
    if (open_.size() <= floor_)
        throw Error("No hay elemento abierto que cerrar");
    if (startTagOpen_) {
        pending_ += "/>\n";
        startTagOpen_ = false;
    } else {
        indent(open_.size() - 1);
        pending_ += "</";
        pending_ += open_.back();
        pending_ += ">\n";
    }
    open_.pop_back();
    flushIfFull();
}

void ElementWriter::closeAll() {
    floor_ = 0;
    while (!open_.empty())
        endElement();
    flush();
}

void ElementWriter::closeStartTag() {
    if (startTagOpen_) {
        pending_ += ">\n";
        startTagOpen_ = false;
    }
}

void ElementWriter::indent(std::size_t depth) {
    pending_.append(2 * depth, ' ');
}

void ElementWriter::flushIfFull() {
    if (pending_.size() >= kFlushSize)
        flush();
}

void ElementWriter::flush() {
    if (pending_.empty())
        return;
    // Text the encoder would hand on unchanged (nearly all of it: names, codes, times) goes
    // straight to the output's writer, after what the output still holds, instead of being
    // copied into libxml2's buffer and through the encoder.
    if (encoderKeepsAscii_ && (out_->encoder == nullptr || isAscii(pending_)))
        writeDirectly();
    else
        xmlOutputBufferWrite(out_, static_cast<int>(pending_.size()), pending_.data());
    pending_.clear();
}

void ElementWriter::writeDirectly() {
    // After a failure the output takes nothing more, as xmlOutputBufferWrite() does; the save
    // reports it when the output is closed.
    if (out_->error != 0 || out_->writecallback == nullptr) {
        if (out_->writecallback == nullptr) // an output into memory: its buffer takes it
            xmlOutputBufferWrite(out_, static_cast<int>(pending_.size()), pending_.data());
        return;
    }
    if (xmlOutputBufferFlush(out_) < 0)
        return;
    const int written =
        out_->writecallback(out_->context, pending_.data(), static_cast<int>(pending_.size()));
    if (written < 0) {
        out_->error = XML_IO_WRITE;
        return;
    }
    out_->written += written;
}

} // namespace pelmira::itaca
