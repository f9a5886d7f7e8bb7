#pragma once

// The XML document of one protocol exchange, shared by the object that sends or
// receives it and by every typed view of it (views may outlive that object).

#include <QString>
#include <memory>
#include <pugixml.hpp>

namespace protocol {

class XmlDocument {
public:
    pugi::xml_document& dom() { return m_dom; }
    const pugi::xml_document& dom() const { return m_dom; }
    pugi::xml_node root() const { return m_dom.document_element(); }
    // Names the archive entry when the document is sent after a Message.
    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& name) { m_fileName = name; }

    // The document as text: an XML declaration with version "1.0" and no encoding
    // (so the text is UTF-8), then the root element.
    std::string toText() const;

private:
    pugi::xml_document m_dom;
    QString m_fileName;
};

using XmlDocumentPtr = std::shared_ptr<XmlDocument>;

// A new empty document; with a root name, holding that empty root element.
XmlDocumentPtr NewXmlDocument(const char* rootName = nullptr);

// Parses text: UTF-8 unless a byte-order mark or the XML declaration names
// another encoding (Windows-1250, ISO-8859-2, UTF-16 and the other encodings the
// platform's converters know). Throws BlockError when it is not well-formed, has
// no root element, or declares an encoding this program cannot read.
XmlDocumentPtr ParseXmlDocument(const std::string& text);
// The same over a buffer from malloc, which is taken over (also on failure) and
// parsed in place, so a large document is not copied.
XmlDocumentPtr ParseXmlOwnedBuffer(void* buffer, size_t size);

// The text of a received document in UTF-8, unparsed, in one buffer of its own:
// a large document can be read piece by piece without a tree of the whole.
class XmlText {
public:
    // Takes over a buffer from malloc.
    XmlText(void* buffer, size_t size) : m_data(static_cast<char*>(buffer)), m_size(size) {}
    ~XmlText();
    XmlText(const XmlText&) = delete;
    XmlText& operator=(const XmlText&) = delete;

    const char* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    char* m_data;
    size_t m_size;
};

using XmlTextPtr = std::shared_ptr<const XmlText>;

// Takes over a buffer from malloc (also on failure) as a document's text: a text
// in another encoding than UTF-8 (named by its declaration, or UTF-16 and UTF-32
// known by their byte-order mark or first character) is converted to UTF-8, the
// way ParseXmlOwnedBuffer reads it. Throws BlockError for an encoding this
// program cannot read.
XmlTextPtr TakeXmlText(void* buffer, size_t size);

} // namespace protocol
