#include "protocol/XmlDocument.h"

#include "protocol/ProtocolError.h"

#include <cstdlib>
#include <cstring>

namespace protocol {

namespace {

struct CountingWriter : pugi::xml_writer {
    size_t size = 0;
    void write(const void*, size_t bytes) override { size += bytes; }
};

struct StringWriter : pugi::xml_writer {
    std::string& out;
    explicit StringWriter(std::string& target) : out(target) {}
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

} // namespace

std::string XmlDocument::toText() const {
    // format_raw keeps the text small; the declaration pugixml writes is <?xml version="1.0"?>.
    // Measuring first lets a large document be written without regrowing the text.
    CountingWriter counter;
    m_dom.save(counter, "", pugi::format_raw, pugi::encoding_utf8);
    std::string text;
    text.reserve(counter.size);
    StringWriter writer(text);
    m_dom.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return text;
}

XmlDocumentPtr NewXmlDocument(const char* rootName) {
    auto document = std::make_shared<XmlDocument>();
    if (rootName)
        document->dom().append_child(rootName);
    return document;
}

XmlDocumentPtr ParseXmlOwnedBuffer(void* buffer, size_t size) {
    auto document = std::make_shared<XmlDocument>();
    pugi::xml_parse_result result = document->dom().load_buffer_inplace_own(
        buffer, size, pugi::parse_default, pugi::encoding_auto);
    if (!result) {
        throw BlockError(
            QStringLiteral("The received XML document is not well-formed: %1 at offset %2.")
                .arg(QString::fromUtf8(result.description()))
                .arg(qint64(result.offset)));
    }
    if (!document->root())
        throw BlockError(QStringLiteral("The received XML document has no root element."));
    return document;
}

XmlDocumentPtr ParseXmlDocument(const std::string& text) {
    // pugixml frees an owned buffer with its deallocator, free() by default.
    void* buffer = std::malloc(text.size() ? text.size() : 1);
    if (!buffer)
        throw BlockError(QStringLiteral("Not enough memory for the received XML document."));
    std::memcpy(buffer, text.data(), text.size());
    return ParseXmlOwnedBuffer(buffer, text.size());
}

} // namespace protocol
