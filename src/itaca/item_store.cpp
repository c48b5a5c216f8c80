// The records of the section elements (see item_store.h): how the parser's elements become
// records, how they are read, and how they turn back into tree elements. A record: varint name,
// varint place among its namesakes, varint attribute count, then for each attribute varint name,
// varint value length and the value's bytes (varint.h).

#include "itaca/item_store.h"

#include "itaca/varint.h"
#include "itaca/xml.h"
#include "text/error.h"
#include "text/text.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>

namespace pelmira::itaca {

namespace {

constexpr std::string_view kAmpersand = "&#38;";

// The value's length once every "&#38;" stands for its ampersand; npos when it holds another
// reference, which only the tree resolves.
std::size_t plainLength(const xmlChar* start, const xmlChar* end) {
    const char* p = chars(start);
    const char* const e = chars(end);
    std::size_t length = static_cast<std::size_t>(e - p);
    while (const void* amp = std::memchr(p, '&', static_cast<std::size_t>(e - p))) {
        p = static_cast<const char*>(amp);
        if (std::string_view(p, static_cast<std::size_t>(e - p)).substr(0, kAmpersand.size()) !=
            kAmpersand)
            return std::string_view::npos;
        length -= kAmpersand.size() - 1;
        p += kAmpersand.size();
    }
    return length;
}

// Whether a value holds an ampersand, the start of a reference: short values, nearly all of
// them, are looked at in two words (text::holdsByte).
bool holdsAmpersand(const unsigned char* p, std::size_t n) {
    return text::holdsByte(p, n, '&');
}

unsigned char* putPlain(unsigned char* out, const xmlChar* start, const xmlChar* end) {
    const char* p = chars(start);
    const char* const e = chars(end);
    while (p < e) {
        const void* amp = std::memchr(p, '&', static_cast<std::size_t>(e - p));
        const char* stop = amp != nullptr ? static_cast<const char*>(amp) : e;
        std::memcpy(out, p, static_cast<std::size_t>(stop - p));
        out += stop - p;
        if (stop == e)
            break;
        *out++ = '&';
        p = stop + kAmpersand.size();
    }
    return out;
}

} // namespace

unsigned char* ItemStore::allocate(std::size_t n) {
    if (n > kChunk / 4) {
        big_.emplace_back(new unsigned char[n]);
        return big_.back().get();
    }
    if (used_ + n > kChunk) {
        chunks_.emplace_back(new unsigned char[kChunk]);
        used_ = 0;
    }
    unsigned char* p = chunks_.back().get() + used_;
    used_ += n;
    return p;
}

std::uint32_t ItemStore::intern(const xmlChar* name) {
    Seen& seen = seen_[(reinterpret_cast<std::uintptr_t>(name) * 0x9E3779B97F4A7C15ull) >> 56];
    // The parser hands the same name as the same pointer, for as long as the parse lasts.
    if (seen.name == name) {
        assert(names_[seen.id] == chars(name));
        return seen.id;
    }
    return internSlowly(name, seen);
}

std::uint32_t ItemStore::internSlowly(const xmlChar* name, Seen& seen) {
    std::string text(chars(name));
    auto [it, added] = ids_.try_emplace(text, static_cast<std::uint32_t>(names_.size()));
    if (added)
        names_.push_back(std::move(text));
    seen = {name, it->second};
    return it->second;
}

bool ItemStore::add(xmlNodePtr section, const xmlChar* name, const xmlChar* prefix,
                    int nbNamespaces, int nbAttributes, int nbDefaulted,
                    const xmlChar** attributes) {
    Section* s = static_cast<Section*>(section->_private);
    if (s != nullptr && s->closed)
        return false;
    // Attributes the DTD defaults are not the element's own: the tree leaves them out too.
    const int own = nbAttributes - nbDefaulted;
    bool plain = prefix == nullptr && nbNamespaces == 0 && own >= 0;

    // The attributes are written once, to the scratch record; the record goes to the store once
    // its place is known.
    std::size_t room = 0;
    for (int i = 0; plain && i < own; ++i) {
        const xmlChar* const* a = attributes + 5 * i;
        plain = a[1] == nullptr;
        room += 10 + static_cast<std::size_t>(a[4] - a[3]); // two numbers of five bytes at most
    }
    if (plain && scratch_.size() < room)
        scratch_.resize(std::max(room, 2 * scratch_.size()));
    unsigned char* p = scratch_.data();
    for (int i = 0; plain && i < own; ++i) {
        const xmlChar* const* a = attributes + 5 * i;
        p = putVarint(p, intern(a[0]));
        const xmlChar* const value = a[3];
        const std::size_t n = static_cast<std::size_t>(a[4] - a[3]);
        if (n < 0x80 && !holdsAmpersand(value, n)) {
            // Nearly every value: a short one without references, its length in one byte.
            *p++ = static_cast<unsigned char>(n);
            text::copyShort(reinterpret_cast<char*>(p), chars(value), n);
            p += n;
            continue;
        }
        const std::size_t length = plainLength(value, a[4]);
        plain = length != std::string_view::npos;
        if (plain) {
            p = putVarint(p, length);
            p = putPlain(p, value, a[4]);
        }
    }
    if (!plain) {
        if (s != nullptr)
            s->closed = true;
        else {
            sections_.push_back(Section{.node = section, .closed = true});
            section->_private = &sections_.back();
        }
        return false;
    }
    const std::size_t written = static_cast<std::size_t>(p - scratch_.data());
    if (s == nullptr) {
        sections_.push_back(Section{.node = section});
        s = &sections_.back();
        section->_private = s;
    }

    const std::uint32_t nameId = intern(name);
    std::uint32_t position = 1;
    if (s->items.empty() || nameId != s->onlyName || s->mixed) {
        auto namesake = s->namesakes.begin();
        while (namesake != s->namesakes.end() && namesake->first != nameId)
            ++namesake;
        if (namesake == s->namesakes.end())
            s->namesakes.emplace_back(nameId, 1);
        else
            position = ++namesake->second;
        if (s->items.empty())
            s->onlyName = nameId;
        else if (nameId != s->onlyName)
            s->mixed = true;
    } else {
        // Every element so far bears this name: its place is the next one.
        position = static_cast<std::uint32_t>(++s->namesakes.front().second);
    }

    const std::size_t size =
        varintSize(nameId) + varintSize(position) + varintSize(std::size_t(own)) + written;
    unsigned char* const block = allocate(size);
    unsigned char* q = putVarint(block, nameId);
    q = putVarint(q, position);
    q = putVarint(q, std::size_t(own));
    if (written > 0) // an element without attributes has nothing in the scratch record
        std::memcpy(q, scratch_.data(), written);
    s->items.push_back(block);
    return true;
}

const ItemStore::Section* ItemStore::sectionOf(const xmlNode* node) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return nullptr;
    return static_cast<const Section*>(node->_private);
}

std::uint32_t ItemStore::nameIdOf(const unsigned char* item) const {
    return static_cast<std::uint32_t>(getVarint(item));
}

std::string_view ItemStore::nameOf(const unsigned char* item) const {
    return names_[nameIdOf(item)];
}

std::uint32_t ItemStore::positionOf(const unsigned char* item) const {
    getVarint(item);
    return static_cast<std::uint32_t>(getVarint(item));
}

bool ItemStore::idOf(std::string_view name, std::uint32_t& id) const {
    // Remembered by where the name lies: taken again only when the name there is still the one
    // remembered, so that a buffer used again for another name finds that name.
    Seen& asked =
        asked_[(reinterpret_cast<std::uintptr_t>(name.data()) * 0x9E3779B97F4A7C15ull) >> 58];
    if (asked.name != nullptr && asked.name == reinterpret_cast<const xmlChar*>(name.data()) &&
        asked.id < names_.size() && text::sameBytes(names_[asked.id], name)) {
        assert(idSought(name) == std::optional<std::uint32_t>(asked.id));
        id = asked.id;
        return true;
    }
    const auto sought = idSought(name);
    if (!sought)
        return false;
    asked = {reinterpret_cast<const xmlChar*>(name.data()), *sought};
    id = *sought;
    return true;
}

std::optional<std::uint32_t> ItemStore::idSought(std::string_view name) const {
    const auto it = ids_.find(std::string(name));
    if (it == ids_.end())
        return std::nullopt;
    return it->second;
}

bool ItemStore::find(const unsigned char* item, std::string_view name,
                     std::string_view* value) const {
    std::string_view found;
    bool present = false;
    findAll(item, std::span(&name, 1), std::span(&found, 1), std::span(&present, 1));
    if (present && value != nullptr)
        *value = found;
    return present;
}

void ItemStore::lookUp(AttrNames& names) const {
    if (names.names_.size() > kMostAtOnce)
        throw Error("No se pueden buscar más de " + std::to_string(kMostAtOnce) +
                    " atributos a la vez");
    names.store_ = this;
    for (std::size_t k = 0; k < names.names_.size(); ++k) {
        std::uint32_t& id = names.ids_[k];
        if (!idOf(names.names_[k], id)) {
            id = AttrNames::kUnknown;
            continue;
        }
        ++names.known_;
        if (id < AttrNames::kMarked)
            names.marked_[id / 64] |= std::uint64_t(1) << (id % 64);
        else
            names.unmarked_ = true;
    }
}

void ItemStore::findAll(const unsigned char* item, std::span<const std::string_view> names,
                        std::span<std::string_view> values, std::span<bool> found) const {
    findAll(item, AttrNames(*this, names), values, found);
}

void ItemStore::findAll(const unsigned char* item, const AttrNames& names,
                        std::span<std::string_view> values, std::span<bool> found) const {
    const std::size_t count = names.names_.size();
    for (std::size_t k = 0; k < count; ++k)
        found[k] = false;
    std::size_t wanted = names.known_;
    const unsigned char* p = item;
    getVarint(p);
    getVarint(p);
    for (std::size_t n = getVarint(p); n > 0 && wanted > 0; --n) {
        const std::size_t id = getVarint(p);
        const std::size_t length = getVarint(p);
        if (id < AttrNames::kMarked ? (names.marked_[id / 64] >> (id % 64) & 1) != 0
                                    : names.unmarked_)
            for (std::size_t k = 0; k < count; ++k)
                if (names.ids_[k] == id && !found[k]) {
                    values[k] = std::string_view(reinterpret_cast<const char*>(p), length);
                    found[k] = true;
                    --wanted;
                }
        p += length;
    }
}

std::vector<xmlNodePtr> ItemStore::materialise(const Section& section) {
    Section& s = const_cast<Section&>(section);
    std::vector<xmlNodePtr> made;
    if (s.node == nullptr || s.node->_private != &s)
        return made;
    // Before the first element the section holds in the tree: those came after the records.
    xmlNodePtr before = s.node->children;
    while (before != nullptr && before->type != XML_ELEMENT_NODE)
        before = before->next;
    made.reserve(s.items.size());
    std::string name;
    std::string value;
    for (const unsigned char* item : s.items) {
        const unsigned char* p = item;
        const std::string& elementName = names_[getVarint(p)];
        getVarint(p);
        xmlNodePtr node = xmlNewDocNode(
            s.node->doc, nullptr, reinterpret_cast<const xmlChar*>(elementName.c_str()), nullptr);
        if (node == nullptr)
            throw Error("Falta memoria para el elemento " + elementName);
        if ((before != nullptr ? xmlAddPrevSibling(before, node) : xmlAddChild(s.node, node)) ==
            nullptr) {
            xmlFreeNode(node);
            throw Error("Falta memoria para el elemento " + elementName);
        }
        made.push_back(node);
        for (std::size_t n = getVarint(p); n > 0; --n) {
            name = names_[getVarint(p)];
            const std::size_t length = getVarint(p);
            value.assign(reinterpret_cast<const char*>(p), length);
            p += length;
            if (xmlNewNsProp(node, nullptr, reinterpret_cast<const xmlChar*>(name.c_str()),
                             reinterpret_cast<const xmlChar*>(value.c_str())) == nullptr)
                throw Error("Falta memoria para el atributo '" + name + "'");
        }
    }
    s.node->_private = nullptr;
    s.node = nullptr;
    s.elements = made;
    return made;
}

void ItemStore::materialiseAll() {
    for (const Section& s : sections_)
        materialise(s);
}

void ItemStore::forgetSections() {
    for (Section& s : sections_) {
        if (s.node != nullptr && s.node->_private == &s)
            s.node->_private = nullptr;
        s.node = nullptr;
        s.elements.clear();
    }
}

} // namespace pelmira::itaca
