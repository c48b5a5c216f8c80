// The centre document's elements and lists, and the document as a whole: selecting sections by
// path, reading and setting attribute values, building a new root. Loading is in load.cpp, the
// store of the elements inside the sections in item_store.cpp, saving in save.cpp and
// element_writer.cpp.

#include "itaca/document.h"

#include "itaca/item_store.h"
#include "itaca/xml.h"
#include "text/text.h"

#include <cassert>

namespace pelmira::itaca {

namespace {

// XML 1.0 has no place for the control characters other than tab, line feed and carriage
// return, not even as character references; such a byte would make the saved file unreadable.
std::string xmlSafeUtf8(std::string_view cp1252) {
    // Converting to UTF-8 before the scan leaves every multibyte sequence alone: its bytes are all
    // 0x80 or above. Only single-byte ASCII control characters can become '?'.
    std::string utf8 = text::toUtf8(cp1252);
    for (char& c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
            c = '?';
    }
    return utf8;
}

// For example, "/centro/aulas/aula" gives {"centro", "aulas", "aula"}. A path without the leading
// slash throws, and so does any empty step, as in "/", "//x" or "/a/". The result is therefore
// never empty.
std::vector<std::string> splitPath(std::string_view path) {
    const auto invalid = [&] {
        return Error("Ruta de sección no válida: '" + std::string(path) + "'");
    };
    if (path.empty() || path.front() != '/')
        throw invalid();
    std::vector<std::string> steps;
    std::string_view rest = path.substr(1);
    while (true) {
        const std::size_t slash = rest.find('/');
        const std::string_view step = rest.substr(0, slash);
        if (step.empty())
            throw invalid();
        steps.emplace_back(step);
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return steps;
}

// Walks depth-first and appends matches in document order. The caller must pass a non-empty
// `steps` with depth < steps.size().
void collect(xmlNodePtr parent, const std::vector<std::string>& steps, std::size_t depth,
             std::vector<xmlNodePtr>& out) {
    for (xmlNodePtr child = parent->children; child != nullptr; child = child->next) {
        if (!isElement(child, steps[depth]))
            continue;
        if (depth + 1 == steps.size())
            out.push_back(child);
        else
            collect(child, steps, depth + 1, out);
    }
}

// The value of a tree element's attribute of that exact name in no namespace.
bool treeAttr(const xmlNode* node, std::string_view name, std::string& buffer) {
    // Attributes with a namespace prefix are passed over, so "x:codigo" never answers for
    // "codigo".
    for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
        if (a->ns != nullptr && a->ns->prefix != nullptr)
            continue;
        const char* n = chars(a->name);
        // `name` need not be null-terminated, so the lengths are compared first and then exactly
        // that many bytes.
        if (std::strlen(n) == name.size() && name.compare(0, name.size(), n) == 0) {
            buffer = attrValue(node, a);
            return true;
        }
    }
    return false;
}

// Trims `value` as attr() does (characters up to code 32 at both ends) and tells whether what is
// left is ASCII, the same in Windows-1252: one pass over a short value, for the readers of many
// elements.
// Plain equivalent: text::trim(value, Controls), then text::isAscii(). No precondition.
bool trimControlsOfPlain(std::string_view& value) {
    // Used only by the asserts below, which check that the fast path agrees with the plain one.
    [[maybe_unused]] const std::string_view original = value;
    const auto* p = reinterpret_cast<const unsigned char*>(value.data());
    const auto* e = p + value.size();
    while (p < e && *p <= 32)
        ++p;
    while (e > p && e[-1] <= 32)
        --e;
    value = std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(e - p));
    // The OR of all bytes reaches 0x80 as soon as any byte has its high bit set. For example, "
    // Aula 3\n" is trimmed to "Aula 3" and gives true.
    unsigned char high = 0;
    for (; p < e; ++p)
        high |= *p;
    assert(value == text::trim(original, text::TrimRule::Controls));
    assert((high < 0x80) == text::isAscii(value));
    return high < 0x80;
}

// "/centro/aulas" for an `aula` in the tree under it; empty for the root.
std::string pathOf(const xmlNode* element) {
    // The recursion stops at the document node, which is not an element, so the root gives
    // "/centro" and a section element gives "/centro/<section>".
    if (element == nullptr || element->type != XML_ELEMENT_NODE)
        return {};
    std::string path = pathOf(element->parent);
    path += '/';
    if (element->ns != nullptr && element->ns->prefix != nullptr)
        path.append(chars(element->ns->prefix)).append(":");
    path += chars(element->name);
    return path;
}

} // namespace

// --- Element ----------------------------------------------------------------------------------

_xmlNode* Element::tree() const {
    // An Element from a section record resolves through its section. Once the section has been
    // materialised, `elements` holds one tree node per record at the same index. Until then it is
    // empty and the element reads from its record.
    if (node_ != nullptr || section_ == nullptr)
        return node_;
    const auto* s = static_cast<const ItemStore::Section*>(section_);
    return s->elements.empty() ? nullptr : s->elements[index_];
}

const unsigned char* Element::item() const {
    // Precondition: section_ is set, which every caller checks first.
    return static_cast<const ItemStore::Section*>(section_)->items[index_];
}

std::string Element::name() const {
    const xmlNode* node = tree();
    // A default-constructed Element has neither a node nor a section, and gets an empty name.
    if (node == nullptr)
        return section_ != nullptr ? std::string(store_->nameOf(item())) : std::string();
    if (node->ns != nullptr && node->ns->prefix != nullptr)
        return std::string(chars(node->ns->prefix)) + ":" + chars(node->name);
    return chars(node->name);
}

bool Element::lookup(std::string_view name, std::string& buffer, std::string_view& value) const {
    // Tree values are copied into `buffer`, so `value` is only valid while the caller's buffer
    // lives. Store values point into the store itself.
    if (const xmlNode* node = tree()) {
        if (!treeAttr(node, name, buffer))
            return false;
        value = buffer;
        return true;
    }
    return section_ != nullptr && store_->find(item(), name, &value);
}

bool Element::hasAttr(std::string_view name) const {
    std::string buffer;
    std::string_view value;
    return lookup(name, buffer, value);
}

std::string Element::attr(std::string_view name, std::size_t cut) const {
    std::string buffer;
    std::string_view value;
    if (!lookup(name, buffer, value)) {
        // The position and section are added only when the element lies in a section. A root or a
        // built element is named alone.
        std::string where = "el elemento " + nameOrUnknown();
        if (const std::string section = sectionPath(); !section.empty())
            where += " " + std::to_string(positionInSection()) + " de " + section;
        throw Error("Falta el atributo '" + std::string(name) + "' en " + where);
    }
    std::string_view v = text::trim(value, text::TrimRule::Controls);
    if (cut != std::string::npos)
        v = text::cutUtf8(v, cut);
    return text::toCp1252(v);
}

void Element::attrs(std::span<const std::string_view> names, std::span<std::string_view> values,
                    std::string& scratch) const {
    scratch.clear();
    // This is the general path. It covers elements with no record, elements already turned into
    // tree elements, and more names than the fixed arrays below can hold.
    if (section_ == nullptr || tree() != nullptr || names.size() > ItemStore::kMostAtOnce) {
        // Each value as attr() makes it, then all of them end to end in `scratch`, sized first so
        // that the views into it stay where they are.
        std::vector<std::string> made(names.size());
        std::size_t room = 0;
        for (std::size_t k = 0; k < names.size(); ++k) {
            made[k] = attr(names[k]);
            room += made[k].size();
        }
        // Reserving the total first means the appends below never reallocate, so each view taken
        // into `scratch` stays valid.
        scratch.reserve(room);
        for (std::size_t k = 0; k < names.size(); ++k) {
            values[k] = std::string_view(scratch.data() + scratch.size(), made[k].size());
            scratch += made[k];
        }
        return;
    }
    // n is at most kMostAtOnce here, which the check above guarantees.
    std::string_view found[ItemStore::kMostAtOnce];
    bool present[ItemStore::kMostAtOnce];
    const std::size_t n = names.size();
    store_->findAll(item(), names, std::span(found, n), std::span(present, n));
    finishAttrs(names, std::span(found, n), std::span(present, n), values, scratch);
}

void Element::attrs(const AttrNames& names, std::span<std::string_view> values,
                    std::string& scratch) const {
    // Ids looked up in another document's store mean nothing here, so those names fall back to the
    // lookup by text.
    if (section_ == nullptr || names.store_ != store_ || tree() != nullptr) {
        attrs(names.names(), values, scratch);
        return;
    }
    scratch.clear();
    std::string_view found[AttrNames::kMost];
    bool present[AttrNames::kMost];
    const std::size_t n = names.names().size();
    store_->findAll(item(), names, std::span(found, n), std::span(present, n));
    finishAttrs(names.names(), std::span(found, n), std::span(present, n), values, scratch);
}

void Element::finishAttrs(std::span<const std::string_view> names,
                          std::span<std::string_view> found, std::span<const bool> present,
                          std::span<std::string_view> values, std::string& scratch) const {
    std::size_t room = 0; // for the values that must be converted, which never grow
    bool plain[AttrNames::kMost];
    for (std::size_t k = 0; k < names.size(); ++k) {
        // attr() is called only for its throw. Checking in the given order reports the first
        // missing name before any value is converted.
        if (!present[k])
            (void)attr(names[k]); // throws the missing attribute's error
        // The trim shortens found[k] in place. A plain value can then be handed out as a view into
        // the store with no copy.
        plain[k] = trimControlsOfPlain(found[k]);
        if (!plain[k])
            room += found[k].size();
    }
    scratch.reserve(room);
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (plain[k]) {
            values[k] = found[k];
            continue;
        }
        // The offset is taken before appending because of the reservation above. Appends never
        // move `scratch`, so earlier views stay valid.
        const std::size_t start = scratch.size();
        text::appendCp1252(scratch, found[k]);
        values[k] = std::string_view(scratch.data() + start, scratch.size() - start);
    }
}

// --- AttrNames --------------------------------------------------------------------------------

AttrNames::AttrNames(const ItacaDocument& document, std::span<const std::string_view> names)
    : AttrNames(*document.store_, names) {}

AttrNames::AttrNames(const ItemStore& store, std::span<const std::string_view> names)
    : names_(names) {
    // The store fills in the ids and bit marks that findAll() uses for this set of names.
    store.lookUp(*this);
}

std::string Element::nameOrUnknown() const {
    std::string n = name();
    return n.empty() ? std::string("?") : n;
}

std::string Element::sectionPath() const {
    // A tree element's section is its parent. A record's section is the section element recorded
    // in the store.
    if (const xmlNode* node = tree())
        return pathOf(node->parent);
    if (section_ != nullptr)
        return pathOf(static_cast<const ItemStore::Section*>(section_)->node);
    return {};
}

// Counts namesakes in document order within the section element. For example, with two stored
// "docente" records and one earlier "docente" sibling in the tree, a tree "docente" gets 1 + 1 + 2
// = 4.
std::size_t Element::positionInSection() const {
    const xmlNode* node = tree();
    if (node == nullptr)
        return section_ != nullptr ? store_->positionOf(item()) : 0;
    // The element's place among its namesakes within its own section element, so that the user
    // finds it also when the section occurs twice; the section's stored elements come first.
    std::size_t pos = 1;
    for (const xmlNode* prev = node->prev; prev != nullptr; prev = prev->prev)
        if (prev->type == XML_ELEMENT_NODE && prev->ns == node->ns &&
            xmlStrEqual(prev->name, node->name))
            ++pos;
    // Records are compared by name only, since every stored element precedes the section's tree
    // children.
    if (const ItemStore::Section* s = ItemStore::sectionOf(node->parent); s && store_)
        for (const unsigned char* item : s->items)
            if (store_->nameOf(item) == chars(node->name))
                ++pos;
    return pos;
}

// After this call node_ is fixed and section_ is cleared, so later calls take the tree path
// directly. Other copies still reach the same node through tree().
void Element::makeTreeElement() {
    if (node_ != nullptr || section_ == nullptr)
        return;
    const auto* s = static_cast<const ItemStore::Section*>(section_);
    // With no section node left, nothing is materialised. The empty element list then leads to the
    // error below.
    if (s->node != nullptr)
        store_->materialise(*s); // every element of the section, this one among them
    if (s->elements.empty())
        throw Error("No se puede cambiar el elemento " + nameOrUnknown() +
                    ": ya no está en el documento");
    // at() checks index_ against the materialised elements.
    node_ = s->elements.at(index_);
    section_ = nullptr;
}

Element Element::appendChild(std::string_view name) {
    makeTreeElement();
    if (node_ == nullptr)
        throw Error("No se puede añadir el elemento " + std::string(name) +
                    ": no hay elemento padre");
    std::string buffer;
    xmlNodePtr child = xmlNewDocNode(node_->doc, nullptr, xml(name, buffer), nullptr);
    if (child == nullptr)
        throw Error("No se puede crear el elemento " + std::string(name));
    // A child that could not be linked is still owned here and must be freed.
    if (xmlAddChild(node_, child) == nullptr) {
        xmlFreeNode(child);
        throw Error("No se puede añadir el elemento " + std::string(name));
    }
    // Position 0 marks an element that belongs to no selection.
    return Element(store_, child, 0);
}

void Element::setAttribute(std::string_view name, std::string_view cp1252) {
    makeTreeElement();
    if (node_ == nullptr)
        throw Error("No se puede poner el atributo '" + std::string(name) + "': no hay elemento");
    std::string nameBuffer;
    std::string valueBuffer;
    // The value is converted to UTF-8 and has its control characters replaced before libxml2
    // stores it.
    const std::string utf8 = xmlSafeUtf8(cp1252);
    // With no namespace, libxml2 replaces an existing attribute of that name in place, or else
    // appends one. This is why first-set order is kept.
    if (xmlSetNsProp(node_, nullptr, xml(name, nameBuffer), xml(utf8, valueBuffer)) == nullptr)
        throw Error("No se puede poner el atributo '" + std::string(name) + "' en el elemento " +
                    nameOrUnknown());
}

// --- ElementList ------------------------------------------------------------------------------

Element ElementList::item(std::size_t index) const {
    // The message numbers the element from 1, like the positions.
    if (index >= count_)
        throw Error("Elemento " + std::to_string(index + 1) + " inexistente en " + path_);
    // The run that holds it: the last whose start is not after it.
    std::size_t lo = 0;
    // Run starts strictly increase because empty runs are never stored. The search keeps
    // runs_[lo].start <= index, with hi past the end. For example, with starts 0, 3 and 4 and
    // index 5, lo moves to 1 and then to 2, giving at = 1.
    std::size_t hi = runs_.size();
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        (runs_[mid].start <= index ? lo : hi) = mid;
    }
    const Run& run = runs_[lo];
    // A tree run holds exactly one element, and the position is 1-based in the list.
    if (run.node != nullptr)
        return Element(store_, run.node, index + 1);
    const std::size_t at = index - run.start;
    // With picked == SIZE_MAX the run covers the section's records in order. Otherwise picked_
    // maps each element to its record's place.
    return Element(store_, run.section, run.picked == SIZE_MAX ? at : picked_[run.picked + at],
                   index + 1);
}

// --- ItacaDocument ----------------------------------------------------------------------------

ItacaDocument::ItacaDocument(_xmlDoc* doc, std::unique_ptr<ItemStore> store,
                             std::filesystem::path file)
    : doc_(doc), store_(std::move(store)), file_(std::move(file)) {}

ItacaDocument::~ItacaDocument() {
    // store_ is destroyed only after this body runs, so it outlives the tree whose section
    // elements refer to it.
    if (doc_ != nullptr)
        xmlFreeDoc(doc_);
}

ElementList ItacaDocument::select(std::string_view absolutePath) const {
    // An invalid path throws before anything is built.
    const std::vector<std::string> steps = splitPath(absolutePath);
    ElementList list;
    list.store_ = store_.get();
    list.path_ = std::string(absolutePath);
    const auto addNode = [&](xmlNodePtr node) {
        ElementList::Run run;
        run.start = list.count_;
        run.count = 1;
        run.node = node;
        list.runs_.push_back(run);
        ++list.count_;
    };
    if (doc_ == nullptr)
        return list;
    // The document node's element children are its root; a path's first step matches the root.
    if (steps.size() != 3) {
        std::vector<xmlNodePtr> nodes;
        // The document node's children include the root, so steps[0] is matched against the root
        // element.
        collect(reinterpret_cast<xmlNodePtr>(doc_), steps, 0, nodes);
        for (xmlNodePtr node : nodes)
            addNode(node);
        return list;
    }
    // A section's elements: those of the store, then those of the tree.
    std::vector<xmlNodePtr> sections;
    collect(reinterpret_cast<xmlNodePtr>(doc_), {steps[0], steps[1]}, 0, sections);
    std::uint32_t wanted = 0;
    // When the store has no id for the name, no record can match. Only tree children are collected
    // then.
    const bool named = store_->idOf(steps[2], wanted);
    for (xmlNodePtr section : sections) {
        if (const ItemStore::Section* s = ItemStore::sectionOf(section); s && named) {
            ElementList::Run run;
            run.start = list.count_;
            run.section = s;
            if (!s->mixed) {
                // In an unmixed section every record has the name onlyName, so the run is either
                // the whole section or nothing.
                run.count = s->items.empty() || s->onlyName != wanted ? 0 : s->items.size();
            } else {
                // In a mixed section the places of the matching records are appended to picked_.
                // run.picked is where this run's places begin.
                run.picked = list.picked_.size();
                for (std::size_t i = 0; i < s->items.size(); ++i)
                    if (store_->nameIdOf(s->items[i]) == wanted)
                        list.picked_.push_back(static_cast<std::uint32_t>(i));
                run.count = list.picked_.size() - run.picked;
            }
            // Skipping empty runs keeps run starts distinct, which the search in item() relies on.
            if (run.count > 0) {
                list.runs_.push_back(run);
                list.count_ += run.count;
            }
        }
        // A section's tree children come after its records, the same order positionInSection()
        // counts in.
        for (xmlNodePtr child = section->children; child != nullptr; child = child->next)
            if (isElement(child, steps[2]))
                addNode(child);
    }
    return list;
}

std::string ItacaDocument::declaredEncoding() const {
    // Empty both when there is no document and when the declaration names no encoding.
    return doc_ != nullptr && doc_->encoding != nullptr ? chars(doc_->encoding) : "";
}

Element ItacaDocument::replaceRoot(std::string_view name) {
    std::string buffer;
    // The new node is made before the old root is touched, so a failure leaves the document as it
    // was.
    xmlNodePtr fresh = xmlNewDocNode(doc_, nullptr, xml(name, buffer), nullptr);
    if (fresh == nullptr)
        throw Error("No se puede crear el elemento " + std::string(name));
    if (xmlNodePtr old = xmlDocGetRootElement(doc_); old != nullptr) {
        // The section records refer to section elements under the old root. They are dropped
        // before those nodes are freed.
        store_->forgetSections(); // all of them lie under the old root
        xmlUnlinkNode(old);
        xmlFreeNode(old);
    }
    xmlAddChild(reinterpret_cast<xmlNodePtr>(doc_), fresh);
    // The new root is the first and only element of its own selection.
    return Element(store_.get(), fresh, 1);
}

} // namespace pelmira::itaca
