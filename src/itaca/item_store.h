#pragma once

// The elements inside the sections of a loaded centre document (/centro/<section>/<element>),
// which are nearly all of it and all the readers read. They are not built as tree elements (an
// element node, an attribute node and a text node per value: some 400 bytes for a line of a few
// dozen characters) but kept in large blocks, one small record each: its name, its place among
// its namesakes in its section and its attributes, every name a number and every value its UTF-8
// text. The section element in the tree points at the list of its records.
//
// Only plain elements go there: attributes without prefix whose values are plain text (the only
// reference kept in a value, &#38; for an ampersand, is resolved on the way), no namespace
// declaration. The first element of a section that is not plain, and every later one of that
// section, is built in the tree as usual, so that the records of a section always come before
// its tree elements. What an element holds inside (text, further elements) is not kept: no reader
// looks below the section elements. Before the tree is written or one of these elements changed,
// the records of its section become tree elements again, in the same order.

#include "itaca/document.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <libxml/tree.h>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelmira::itaca {

class ItemStore {
public:
    // The records of one section element, in document order.
    struct Section {
        xmlNodePtr node = nullptr;
        std::vector<const unsigned char*> items = {};
        bool mixed = false;         // elements of more than one name
        bool closed = false;        // an element came that is not plain: the rest go to the tree
        std::uint32_t onlyName = 0; // the name of all its elements when not mixed
        std::vector<std::pair<std::uint32_t, std::uint32_t>> namesakes = {}; // name -> count so far
        // Once its records have become tree elements (node is null then): those elements, in
        // the order of the records, for the elements taken from the records before. Empty again
        // when the tree that held them is gone.
        std::vector<xmlNodePtr> elements = {};
    };

    ItemStore() = default;
    ItemStore(const ItemStore&) = delete;
    ItemStore& operator=(const ItemStore&) = delete;

    // The parser's start of an element directly inside the section element `section`, as the
    // parser hands it over (attributes five pointers each: local name, prefix, URI, value start,
    // value end; the defaulted ones last). False when it is not plain, or its section has had
    // one that is not: the caller builds it in the tree.
    bool add(xmlNodePtr section, const xmlChar* name, const xmlChar* prefix, int nbNamespaces,
             int nbAttributes, int nbDefaulted, const xmlChar** attributes);

    // The records of a section element; null when it has none.
    static const Section* sectionOf(const xmlNode* node);

    // Of a record: its name, its place (1-based) among the elements of that name in its section,
    // and the value of its attribute `name` (false when it has none).
    std::string_view nameOf(const unsigned char* item) const;
    std::uint32_t nameIdOf(const unsigned char* item) const;
    std::uint32_t positionOf(const unsigned char* item) const;
    bool find(const unsigned char* item, std::string_view name, std::string_view* value) const;
    // The same for several names at once (kMostAtOnce at most), in one pass over the record:
    // found[i] tells whether values[i] was set.
    static constexpr std::size_t kMostAtOnce = AttrNames::kMost;
    void findAll(const unsigned char* item, std::span<const std::string_view> names,
                 std::span<std::string_view> values, std::span<bool> found) const;
    // The same with the names looked up already; `names` was made for this store.
    void findAll(const unsigned char* item, const AttrNames& names,
                 std::span<std::string_view> values, std::span<bool> found) const;
    // Looks the names up for AttrNames.
    void lookUp(AttrNames& names) const;

    // The number of a name, when any record uses it. The number found for a name is remembered
    // by where the name lies. Plain equivalent: idSought(). Precondition: none.
    bool idOf(std::string_view name, std::uint32_t& id) const;
    std::optional<std::uint32_t> idSought(std::string_view name) const;

    // The records of `section` become tree elements, before the elements its section element
    // holds in the tree; the section has no records afterwards (its `elements` hold what they
    // became). Returns the new elements, in order. Throws Error when memory runs out.
    std::vector<xmlNodePtr> materialise(const Section& section);
    // The same for every section still in the tree.
    void materialiseAll();
    // The tree that held every section is going: nothing is materialised any more.
    void forgetSections();

private:
    struct Seen {
        const xmlChar* name = nullptr;
        std::uint32_t id = 0;
    };
    std::uint32_t intern(const xmlChar* name);
    std::uint32_t internSlowly(const xmlChar* name, Seen& seen);
    unsigned char* allocate(std::size_t n);

    static constexpr std::size_t kChunk = 1 << 20;
    std::vector<std::unique_ptr<unsigned char[]>> chunks_;
    std::vector<std::unique_ptr<unsigned char[]>> big_;
    std::size_t used_ = kChunk;

    std::deque<Section> sections_;       // a deque never moves what it holds
    std::vector<unsigned char> scratch_; // the attributes of the record being added
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::uint32_t> ids_;
    // The parser hands every name as the same pointer each time: the number found for a pointer
    // is remembered there.
    Seen seen_[256];
    // The same for the names the readers ask for, validated against the name itself.
    mutable Seen asked_[64];
};

} // namespace pelmira::itaca
