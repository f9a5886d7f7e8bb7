#pragma once

// The outline of a large received document: one pass over its text checks that
// the whole is well-formed and notes where the entries of the lists a handler
// walks lie in it and how many there are. The handler then parses one piece of a
// list at a time into a small tree of its own, so that no tree of the whole
// document is ever held.

#include "protocol/XmlDocument.h"

#include <QtGlobal>
#include <functional>
#include <string>
#include <vector>

namespace protocol {

// A list the outline looks for: the elements named `item` directly under the
// element reached from the root by `path`, element names separated by "/" (empty:
// the root itself). At each step the first child of that name is taken, as the
// typed views take their sections.
struct XmlListPath {
    std::string path;
    std::string item;
};

// A run of entries of one list: from the start tag of its first entry to the end
// tag of its last. `count` entries of the list lie in it as top-level elements;
// other elements between them belong to other lists.
struct XmlPiece {
    size_t begin = 0;
    size_t end = 0;
    qint64 count = 0;
};

class XmlOutline {
public:
    // Entries per piece when the caller does not choose: a piece of goods cards
    // with pictures stays within a few hundred kilobytes.
    static constexpr int DefaultEntriesPerPiece = 256;

    // Reads the whole text. Fails with BlockError when it is not well-formed or
    // declares entities of its own. `idle` is called now and then while the text
    // is read, so that a window can keep processing its events.
    XmlOutline(XmlTextPtr text, const std::vector<XmlListPath>& lists,
               int entriesPerPiece = DefaultEntriesPerPiece,
               const std::function<void()>& idle = {});

    // The root element with its attributes but without its children, as a
    // document of its own.
    const XmlDocumentPtr& rootDocument() const { return m_root; }
    // The entries of a list given to the constructor; none for any other.
    qint64 count(const std::string& path, const std::string& item) const;
    const std::vector<XmlPiece>& pieces(const std::string& path, const std::string& item) const;
    // One piece parsed into a new document, whose top-level elements are the
    // piece's entries (and whatever lay between them). Fails with BlockError.
    XmlDocumentPtr parsePiece(const XmlPiece& piece) const;

    const XmlTextPtr& text() const { return m_text; }

private:
    struct List {
        XmlListPath where;
        qint64 count = 0;
        std::vector<XmlPiece> pieces;
    };
    const List* find(const std::string& path, const std::string& item) const;

    XmlTextPtr m_text;
    XmlDocumentPtr m_root;
    std::vector<List> m_lists;
    friend class XmlOutlineReader;
};

// Calls visit(Item(document, node)) for every entry of a list in document order,
// one piece's tree at a time; Item names its element in ElementName.
template <class Item, class Visit>
void ForEachOutlinedItem(const XmlOutline& outline, const std::string& path, Visit&& visit) {
    for (const XmlPiece& piece : outline.pieces(path, Item::ElementName)) {
        const XmlDocumentPtr document = outline.parsePiece(piece);
        for (pugi::xml_node node = document->dom().child(Item::ElementName); node;
             node = node.next_sibling(Item::ElementName))
            visit(Item(document, node));
    }
}

} // namespace protocol
