#pragma once

// The centre document: an ITACA XML file whose root element is `centro`. Read through libxml2
// with the network and external entities switched off; every value used is an attribute of an
// element in a section (/centro/<section>/<element>).

#include "itaca/element_writer.h"
#include "text/error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace pelmira::itaca {

class ItemStore;
class ItacaDocument;

// A few attribute names looked up once in a document, for reading them from many of its elements
// (Element::attrs): a reader of thousands of lines asks for the same names on every line. At
// most kMost names; they must outlive it.
class AttrNames {
public:
    static constexpr std::size_t kMost = 8;
    AttrNames(const ItacaDocument& document, std::span<const std::string_view> names);
    std::span<const std::string_view> names() const { return names_; }

private:
    friend class ItemStore;
    friend class Element;
    AttrNames(const ItemStore& store, std::span<const std::string_view> names);
    std::span<const std::string_view> names_;
    const ItemStore* store_ = nullptr;
    // Each name's number in the store (kUnknown: no element has it), and the numbers below
    // kMarked as bits, so that the other attributes of a record are passed over with one test.
    static constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
    static constexpr std::size_t kMarked = 256;
    std::uint32_t ids_[kMost] = {};
    std::uint64_t marked_[kMarked / 64] = {};
    bool unmarked_ = false; // a name has a number from kMarked on
    std::size_t known_ = 0; // names that some element has
};

// A file that could not be loaded as a centre document: unreadable, not well-formed XML, or a
// root element other than `centro`. A reference to an undeclared entity or namespace prefix
// counts as a parse error: the values it stands for cannot be read. The message names the file
// and, for parse errors, what the parser found wrong (in Spanish) with its line and column.
class LoadError : public Error {
public:
    using Error::Error;
};

// An element of the document: one in the tree (the root, a section element, an element built
// for the result) or one of the elements inside a section, read from the item store. An Element
// and an ElementList hold no copy of anything: they are valid while their document lives. The
// first change to an element read from a section turns every element of that section into a
// tree element; the elements and lists taken before go on working, reading and changing the
// tree elements theirs became. After replaceRoot() those of the old root read the values as
// loaded and can no longer be changed.
class Element {
public:
    Element() = default;
    // A tree element, read the way the readers read the document's elements.
    explicit Element(_xmlNode* treeElement, std::size_t position = 0)
        : node_(treeElement), position_(position) {}

    // The attribute's value: trimmed of characters up to code 32 at both ends, cut to its first
    // `cut` characters (counted on the trimmed text, before conversion), converted to cp1252.
    // A missing attribute throws an Error naming the element, its position among its namesakes
    // in its own section element (1-based) and the attribute, e.g. "Falta el atributo 'codigo' en
    // el elemento docente 3 de /centro/docentes".
    std::string attr(std::string_view name, std::size_t cut = std::string::npos) const;
    bool hasAttr(std::string_view name) const;
    // Several attributes at once, each as attr() gives it (uncut): values[i] becomes the value of
    // names[i]. An element read from a section is gone over once for all of them, and a value
    // that reads the same in Windows-1252 is not copied: the views stay valid while the document
    // lives and `scratch`, which holds the others, is neither changed nor used again. A missing
    // attribute throws as attr() does, the first missing in the order given.
    void attrs(std::span<const std::string_view> names, std::span<std::string_view> values,
               std::string& scratch) const;
    // The same with the names looked up once for the whole document.
    void attrs(const AttrNames& names, std::span<std::string_view> values,
               std::string& scratch) const;

    std::string name() const;
    std::size_t position() const { return position_; } // 1-based within its selection

    // Building (result document): append a child element in no namespace, set an attribute
    // from a cp1252 value (attributes keep the order in which they are first set).
    Element appendChild(std::string_view name);
    void setAttribute(std::string_view name, std::string_view cp1252);

    // The tree element; null for an element read from a section until its section is changed.
    _xmlNode* node() const { return tree(); }

private:
    friend class ElementList;
    friend class ItacaDocument;
    // The values found in a record made into what attrs() gives.
    void finishAttrs(std::span<const std::string_view> names, std::span<std::string_view> found,
                     std::span<const bool> present, std::span<std::string_view> values,
                     std::string& scratch) const;
    Element(ItemStore* store, _xmlNode* node, std::size_t position)
        : node_(node), store_(store), position_(position) {}
    Element(ItemStore* store, const void* section, std::size_t index, std::size_t position)
        : store_(store), section_(section), index_(index), position_(position) {}

    // The value as the document holds it (UTF-8, references resolved); false when missing.
    bool lookup(std::string_view name, std::string& buffer, std::string_view& value) const;
    const unsigned char* item() const;
    std::string nameOrUnknown() const;
    std::size_t positionInSection() const;
    std::string sectionPath() const;
    // An element read from a section becomes a tree element (with its whole section).
    void makeTreeElement();
    // The tree element it is: its own, or the one its record became when its section was made
    // into tree elements; null while it is read from its record.
    _xmlNode* tree() const;

    _xmlNode* node_ = nullptr;
    ItemStore* store_ = nullptr;
    const void* section_ = nullptr; // the store's record of its section
    std::size_t index_ = 0;         // its place in that record
    std::size_t position_ = 0;
};

// The elements that ItacaDocument::select() found for a path, in document order: runs of elements
// read from a section and single tree elements.
class ElementList {
public:
    ElementList() = default;

    std::size_t count() const { return count_; }
    Element item(std::size_t index) const; // 0-based, index < count()

private:
    friend class ItacaDocument;
    struct Run {
        std::size_t start = 0; // index of its first element in the list
        std::size_t count = 0;
        _xmlNode* node = nullptr;      // a tree element (count 1), or
        const void* section = nullptr; // elements read from this section: all of them, or
        std::size_t picked = SIZE_MAX; // those listed in picked_ from here on
    };
    std::vector<Run> runs_;
    std::vector<std::uint32_t> picked_; // places in a section that holds other names too
    std::size_t count_ = 0;
    ItemStore* store_ = nullptr;
    std::string path_;
};

class ItacaDocument {
public:
    // Loads a file. Throws LoadError as described above. Any encoding libxml2 knows is read, and
    // Windows-1252 also where libxml2 has no converter for it; the declared encoding is kept for
    // save().
    static std::shared_ptr<ItacaDocument> load(const std::filesystem::path& file);

    ItacaDocument(const ItacaDocument&) = delete;
    ItacaDocument& operator=(const ItacaDocument&) = delete;
    ~ItacaDocument();

    const std::filesystem::path& file() const { return file_; }

    // Every element matching an absolute path such as /centro/aulas/aula: each `aula` child of
    // each `aulas` child of the root `centro`, in document order. Empty when nothing matches.
    ElementList select(std::string_view absolutePath) const;

    // The encoding named by the XML declaration, empty when the file has none.
    std::string declaredEncoding() const;

    // Removes the root element and appends a new, empty root element of that name as the
    // document's last child. Elements and lists taken from the old root are invalid afterwards.
    // Other top-level nodes (declaration, comments, processing instructions) stay where they are.
    Element replaceRoot(std::string_view name);

    // Writes the document to `file` in the declared encoding (UTF-8 with a declaration when the
    // input had none). The file is written beside its destination under a temporary name and
    // renamed over it only when complete; on any failure the previous file is untouched, no
    // temporary file remains, and an Error names the file. A destination that is a symbolic
    // link is replaced as a link, never written through.
    void save(const std::filesystem::path& file) const;

    // The same, with `rootContent` writing the root element's content after the children the
    // root holds in the tree: the root's start tag and attributes, the other top-level nodes and
    // the declaration come from the document. Should `rootContent` throw, nothing is saved and
    // the exception goes on.
    void save(const std::filesystem::path& file,
              const std::function<void(ElementWriter&)>& rootContent) const;

private:
    friend class AttrNames;
    ItacaDocument(_xmlDoc* doc, std::unique_ptr<ItemStore> store, std::filesystem::path file);
    _xmlDoc* doc_ = nullptr;
    std::unique_ptr<ItemStore> store_; // outlives doc_, whose section elements point into it
    std::filesystem::path file_;
};

} // namespace pelmira::itaca
