// The streaming writer (ElementWriter): start tags, attribute values escaped for XML in UTF-8,
// end tags and indentation, gathered and handed to libxml2's output in large pieces.

#include "itaca/element_writer.h"

#include "text/error.h"
#include "text/text.h"

#include <algorithm>
#include <cassert>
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

// The most bytes one byte of a value becomes ("&quot;").
constexpr std::size_t kMostPerByte = 6;

// Writes a value at `w` (room for kMostPerByte bytes a byte), escaped; returns the end. `utf8`:
// the value already is UTF-8 (taken from the tree), its bytes from 0x80 up go as they are.
char* writeEscaped(char* w, std::string_view value, bool utf8) {
    const AttributeEscapes& esc = attributeEscapes();
    // Nearly every value needs nothing escaped: its plain start goes in one copy.
    std::size_t plain = 0;
    while (plain < value.size() && esc.plain[static_cast<unsigned char>(value[plain])])
        ++plain;
    std::memcpy(w, value.data(), plain);
    w += plain;
    for (const char c : value.substr(plain)) {
        const auto b = static_cast<unsigned char>(c);
        if (esc.plain[b] || (utf8 && b >= 0x80)) {
            *w++ = c;
        } else {
            const std::string& e = esc.byByte[b];
            std::memcpy(w, e.data(), e.size());
            w += e.size();
        }
    }
    return w;
}

// Whether text that is all ASCII comes out of the encoder unchanged: the encodings that extend
// ASCII (UTF-8, the ISO-8859 family, the Windows code pages 125x).
bool extendsAscii(const xmlCharEncodingHandler* encoder) {
    if (encoder == nullptr)
        return true; // no conversion: the bytes go as they are
    if (encoder->name == nullptr)
        return false;
    const std::string name = text::upper(encoder->name, text::CaseRule::Ascii);
    const std::string_view n = name;
    return n == "UTF-8" || n == "UTF8" || n == "ASCII" || n == "US-ASCII" ||
           n.starts_with("ISO-8859-") || n.starts_with("WINDOWS-125") || n.starts_with("CP125");
}

} // namespace

ElementWriter::ElementWriter(_xmlOutputBuffer* out)
    : out_(out), encoderKeepsAscii_(extendsAscii(out->encoder)) {
    pending_.resize(kFlushSize + 4096);
}

void ElementWriter::startElement(std::string_view name) {
    closeStartTag();
    indent(open_.size());
    put('<');
    put(name);
    open_.emplace_back(name);
    startTagOpen_ = true;
}

void ElementWriter::attribute(std::string_view name, std::string_view cp1252) {
    if (!startTagOpen_)
        throw Error("No se puede poner el atributo '" + std::string(name) +
                    "': no hay elemento abierto");
    appendAttribute(name, cp1252, false);
}

void ElementWriter::attributeUtf8(std::string_view name, std::string_view utf8) {
    appendAttribute(name, utf8, true);
}

void ElementWriter::appendAttribute(std::string_view name, std::string_view value, bool utf8) {
    // Room for the longest the attribute can become, written in place, then cut to its length:
    // one growth of the buffer for the attribute instead of one for each byte.
    char* const start = room(name.size() + 4 + kMostPerByte * value.size());
    char* w = start;
    *w++ = ' ';
    std::memcpy(w, name.data(), name.size());
    w += name.size();
    *w++ = '=';
    *w++ = '"';
    w = writeEscaped(w, value, utf8);
    *w++ = '"';
    used_ += static_cast<std::size_t>(w - start);
}

void ElementWriter::endElement() {
    if (open_.size() <= floor_)
        throw Error("No hay elemento abierto que cerrar");
    if (startTagOpen_) {
        put("/>\n");
        startTagOpen_ = false;
    } else {
        indent(open_.size() - 1);
        put("</");
        put(open_.back());
        put(">\n");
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
        put(">\n");
        startTagOpen_ = false;
    }
}

void ElementWriter::indent(std::size_t depth) {
    std::memset(room(2 * depth), ' ', 2 * depth);
    used_ += 2 * depth;
}

char* ElementWriter::room(std::size_t n) {
    if (pending_.size() - used_ < n)
        pending_.resize(std::max(2 * pending_.size(), used_ + n));
    return pending_.data() + used_;
}

void ElementWriter::put(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    used_ += text.size();
}

void ElementWriter::put(char c) {
    *room(1) = c;
    ++used_;
}

void ElementWriter::flushIfFull() {
    if (used_ >= kFlushSize)
        flush();
}

void ElementWriter::flush() {
    if (used_ == 0)
        return;
    const std::string_view pending(pending_.data(), used_);
    // Text the encoder would hand on unchanged (nearly all of it: names, codes, times) goes
    // straight to the output's writer, after what the output still holds, instead of being
    // copied into libxml2's buffer and through the encoder.
    if (encoderKeepsAscii_ && (out_->encoder == nullptr || text::isAscii(pending)))
        writeDirectly();
    else
        xmlOutputBufferWrite(out_, static_cast<int>(used_), pending_.data());
    used_ = 0;
}

void ElementWriter::writeDirectly() {
    // Plain equivalent: xmlOutputBufferWrite() of the pending bytes. Precondition: the encoder,
    // if any, would hand them on unchanged (all ASCII, through an encoding that extends it).
    assert(encoderKeepsAscii_ &&
           (out_->encoder == nullptr || text::isAscii(std::string_view(pending_.data(), used_))));
    // After a failure the output takes nothing more, as xmlOutputBufferWrite() does; the save
    // reports it when the output is closed.
    if (out_->error != 0 || out_->writecallback == nullptr) {
        if (out_->writecallback == nullptr) // an output into memory: its buffer takes it
            xmlOutputBufferWrite(out_, static_cast<int>(used_), pending_.data());
        return;
    }
    if (xmlOutputBufferFlush(out_) < 0)
        return;
    // The callback says how much it took (the save's takes all or fails): what it leaves is
    // handed to it again, and a callback that takes nothing, or fails, fails the output. No
    // byte is left out unnoticed.
    const char* rest = pending_.data();
    int left = static_cast<int>(used_);
    while (left > 0) {
        const int written = out_->writecallback(out_->context, rest, left);
        if (written <= 0 || written > left) {
            out_->error = XML_IO_WRITE;
            return;
        }
        out_->written += written;
        rest += written;
        left -= written;
    }
}

} // namespace pelmira::itaca
