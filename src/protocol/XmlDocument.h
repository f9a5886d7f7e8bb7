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

} // namespace protocol
