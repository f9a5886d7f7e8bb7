#pragma once

// Base of the typed document views: a view is a thin handle on one element of a
// shared document. Elements and attributes are found by name (case-sensitive).
// Reading: absent text reads empty; an absent or empty integer fails with a
// ConversionError. A section that is absent reads as empty and is created by the
// first write through its view.

#include "protocol/XmlDocument.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

namespace protocol {

// Value conversions of the documents, independent of the user's locale.
// `what` names the field in the error text.
qint64 ToInteger(const QString& text, const QString& what, qint64 min = INT32_MIN,
                 qint64 max = INT32_MAX);
// "." as decimal separator, optional sign, no thousands separators.
double ToDecimal(const QString& text, const QString& what);
// "dd.mm.yyyy", optionally followed by " hh:nn:ss" (or " hh:nn"); day, month and
// hour may also have one digit ("1.2.2024 9:05:00"), as the local database reads them.
QDateTime ToDateTime(const QString& text, const QString& what);

// The whole text of an element: all its text and CDATA pieces, in order. Empty
// for a null element.
QString ElementText(const pugi::xml_node& element);

class TXMLNode {
public:
    TXMLNode() = default;
    TXMLNode(XmlDocumentPtr document, pugi::xml_node node)
        : m_document(std::move(document)), m_node(node) {}
    // A child section that may not exist yet: created under parent on first write.
    TXMLNode(XmlDocumentPtr document, pugi::xml_node parent, const char* name)
        : m_document(std::move(document)), m_node(parent.child(name)), m_parent(parent),
          m_name(name) {}

    pugi::xml_node node() const { return m_node; }
    const XmlDocumentPtr& ownerDocument() const { return m_document; }
    bool exists() const { return bool(m_node); }

protected:
    // Child element text; empty when absent.
    QString childText(const char* name) const;
    void setChildText(const char* name, const QString& value);
    qint64 childInteger(const char* name, qint64 min = INT32_MIN, qint64 max = INT32_MAX) const;
    void setChildInteger(const char* name, qint64 value);

    QString attributeText(const char* name) const;
    void setAttributeText(const char* name, const QString& value);
    qint64 attributeInteger(const char* name, qint64 min = INT32_MIN, qint64 max = INT32_MAX) const;
    void setAttributeInteger(const char* name, qint64 value);

    // A view of the named child section (read as empty while it does not exist).
    // Under a section that does not exist yet either, the first write creates both.
    template <class View> View section(const char* name) const {
        View view(m_document, m_node, name);
        if (!m_node)
            static_cast<TXMLNode&>(view).m_owner = std::make_shared<TXMLNode>(*this);
        return view;
    }
    // A list view of repeated items directly under this element; when the element
    // does not exist yet, the list's first Add creates it.
    template <class List> List itemList() const {
        List list(m_document, m_node);
        if (!m_node) {
            TXMLNode& lazy = list;
            lazy.m_parent = m_parent;
            lazy.m_name = m_name;
            lazy.m_owner = m_owner;
        }
        return list;
    }

    pugi::xml_node ensureNode() const;

    XmlDocumentPtr m_document;
    mutable pugi::xml_node m_node;
    mutable pugi::xml_node m_parent;
    const char* m_name = nullptr;
    // The view of the parent when that did not exist either when this view was made.
    std::shared_ptr<const TXMLNode> m_owner;
};

// The repeated child elements of one name under a container element: count, item
// by index, add, insert. The items are indexed once, so walking a long list is linear.
template <class Item> class TXMLNodeList : public TXMLNode {
public:
    TXMLNodeList(XmlDocumentPtr document, pugi::xml_node node, const char* itemName)
        : TXMLNode(std::move(document), node), m_itemName(itemName) {}
    TXMLNodeList(XmlDocumentPtr document, pugi::xml_node parent, const char* name,
                 const char* itemName)
        : TXMLNode(std::move(document), parent, name), m_itemName(itemName) {}

    int Count() const { return int(items().size()); }
    Item operator[](int index) const { return Item(m_document, items().at(size_t(index))); }
    Item Get_Item(int index) const { return (*this)[index]; }
    Item Add() {
        pugi::xml_node item = ensureNode().append_child(m_itemName);
        if (m_index)
            m_index->push_back(item);
        return Item(m_document, item);
    }
    Item Insert(int index) {
        const auto& list = items();
        pugi::xml_node item =
            size_t(index) < list.size()
                ? ensureNode().insert_child_before(m_itemName, list[size_t(index)])
                : ensureNode().append_child(m_itemName);
        m_index.reset();
        return Item(m_document, item);
    }

private:
    const std::vector<pugi::xml_node>& items() const {
        if (!m_index) {
            m_index = std::make_shared<std::vector<pugi::xml_node>>();
            for (pugi::xml_node item = m_node.child(m_itemName); item;
                 item = item.next_sibling(m_itemName))
                m_index->push_back(item);
        }
        return *m_index;
    }

    const char* m_itemName;
    mutable std::shared_ptr<std::vector<pugi::xml_node>> m_index;
};

// The list view of one item type: the item class names its element in ElementName.
// Made over the container element, or as a section of a parent (created on first Add).
template <class Item> class TXMLItemList : public TXMLNodeList<Item> {
public:
    TXMLItemList(XmlDocumentPtr document, pugi::xml_node container)
        : TXMLNodeList<Item>(std::move(document), container, Item::ElementName) {}
    TXMLItemList(XmlDocumentPtr document, pugi::xml_node parent, const char* name)
        : TXMLNodeList<Item>(std::move(document), parent, name, Item::ElementName) {}
};

// Views a document through its root element: a document without a root gets an
// empty one of that name; a root of another name fails with a ConversionError.
pugi::xml_node BindRoot(const XmlDocumentPtr& document, const char* rootName);

template <class View> View BindRootView(const XmlDocumentPtr& document, const char* rootName) {
    return View(document, BindRoot(document, rootName));
}
// A view of a new document holding only the empty root.
template <class View> View NewRootView(const char* rootName) {
    XmlDocumentPtr document = NewXmlDocument(rootName);
    return View(document, document->root());
}

} // namespace protocol
